/*
 * Implements the submit and import steps shared by the distribution lens grids and goods lists,
 * plus the settlement variables of their prints. A step that stops has already told the user why
 * and returns nullopt, so its caller only has to return.
 */
#include "distribution/window_steps.h"
#include "bills/take_over.h"
#include "optical/lens_rules.h"
#include "optical/window_parts.h"
#include "platform/report/report.h"
#include "platform/ui/ui.h"
#include "common/routines.h"

#include <QComboBox>
#include <QLineEdit>

namespace distribution {

// An empty box draws a new number of the member's kind and writes it into the box before the
// question. The box therefore keeps that number even when the user declines. An empty draw means
// the unit number is missing from the unit's basic data. A typed number is overwritten only when
// billStored finds that bill.
std::optional<BillTarget> billToWrite(QLineEdit *numberBox, Member m)
{
    BillTarget t;
    t.billNo = numberBox->text().trimmed();
    if (t.billNo.isEmpty()) {
        t.billNo = NewStoreBillNo(kindOf(m));
        if (t.billNo.isEmpty()) {
            ui::plain(QStringLiteral("单位基本信息表中没有填写单位编号，请先填写完整！"));
            return std::nullopt;
        }
        numberBox->setText(t.billNo);
    } else {
        t.overwrite = billStored(optical::conn(), t.billNo);
    }
    const QString question = t.overwrite
                                 ? QStringLiteral("定单%1的明细表中已经存在数据,要覆盖原来的数据吗？").arg(t.billNo)
                                 : QStringLiteral("要创建新定单%1吗？").arg(t.billNo);
    if (!ui::ask(optical::kInfo, question))
        return std::nullopt;
    return t;
}

// The checks run in order: class chosen, number typed, request fits, source not taken by another
// bill, user confirms. The first one that fails is reported and ends the import.
std::optional<RequestImport> requestToImport(QComboBox *classBox, QLineEdit *requestBox, QLineEdit *numberBox, Member m,
                                             bool lenses)
{
    if (classBox->currentIndex() < 0) {
        ui::plain(QStringLiteral("大类编码不存在,请选择!"));
        classBox->setFocus();
        return std::nullopt;
    }
    RequestImport i{requestBox->text().trimmed(), optical::codeOf(classBox->currentText())};
    if (i.requestNo.isEmpty()) {
        ui::plain(QStringLiteral("被导入的定单号码不存在!"));
        requestBox->setFocus();
        return std::nullopt;
    }
    const QSqlDatabase db = optical::conn();
    if (!requestFits(db, m, i.requestNo, i.classCode, lenses)) {
        ui::info(optical::kInfo,
                 lenses ? QStringLiteral("你提供的定单:%1不符合镜片批量入库的条件,无法完成导入操作!").arg(i.requestNo)
                        : QStringLiteral("你提供的定单:%1不符合批量入库的条件,无法完成导入操作!").arg(i.requestNo));
        return std::nullopt;
    }
    // The check is given both the request and the bill number now in the box.
    const QString taken = bills::sourceTakenBy(db, bills::TakeOverSource::document(i.requestNo), numberBox->text());
    if (!taken.isEmpty()) {
        ui::info(optical::kInfo, bills::sourceTakenText(i.requestNo, taken));
        return std::nullopt;
    }
    if (!ui::ask(optical::kInfo, QStringLiteral("这种导入操作将直接覆盖当前定单表中原来的数据,继续执行吗?")))
        return std::nullopt;
    return i;
}

// A bill without a stored settlement gets "0" for all three variables.
void setSettlement(report::Report &r, const QString &billNo)
{
    const auto s = billSettlement(optical::conn(), billNo);
    r.setVariable(QStringLiteral("var_yfk"), s ? s->total.toString() : QStringLiteral("0"));
    r.setVariable(QStringLiteral("var_sfk"), s ? s->paid.toString() : QStringLiteral("0"));
    r.setVariable(QStringLiteral("var_wfk"), s ? s->open.toString() : QStringLiteral("0"));
}

} // namespace distribution
