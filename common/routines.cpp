#include "common/routines.h"
#include "platform/db/write.h"
#include "platform/db/write_wall.h"
#include "common/logging.h"
#include "platform/db/db.h"
#include "common/context.h"
#include "database/records/company.h"
#include "database/schema/schema.h"
#include "platform/ui/ui.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <stdexcept>

namespace {

const TFormatSettings &formatSettings()
{
    static const TFormatSettings standard = TFormatSettings::standard();
    if (Form_Main && Form_Main->DateFormatSettings.isSet())
        return Form_Main->DateFormatSettings;
    return standard;
}

QSqlDatabase connection()
{
    // A connection that was opened and then lost is reopened by its next statement.
    if (!DM || !DM->ADOConnection.isValid())
        throw db::Error(QStringLiteral("没有连接帐套数据库"));
    return DM->ADOConnection;
}

} // namespace

QString DrawBillNumber(const QSqlDatabase &c, const QString &table, const QString &code, const QString &head)
{
    if (db::inTransaction(c))
        throw std::logic_error("bill numbers are drawn before a transaction begins, never inside one");
    const QString kind = code.trimmed();
    if (kind.isEmpty())
        return QString();
    const auto missing = [&] { return db::Error(QStringLiteral("单据编号计数器缺少 %1").arg(table)); };
    QString company;
    qint64 n = 0;
    if (db::engineOf(c) == db::Engine::PostgreSQL) {
        // One statement: its own transaction, committed at once; the counter's row lock lasts microseconds. The
        // company's number and the counter are read in the statement's one snapshot, and the counter moves only
        // when the company has a number. The draw waits for no change of the number: one drawn while another
        // workstation saves a new number takes the number the set holds until that save commits.
        const db::ExemptWrites draw(c, db::Exemption::NumberDraw);
        db::Result r = db::exec(
            c,
            QStringLiteral("WITH company AS (SELECT %1 AS number), drawn AS (UPDATE bill_no_seq SET next_no = next_no "
                           "+ 1 WHERE tbl = ? AND (SELECT number FROM company) <> '' RETURNING next_no - 1 AS n) "
                           "SELECT (SELECT number FROM company), (SELECT n FROM drawn), EXISTS (SELECT 1 FROM "
                           "bill_no_seq WHERE tbl = ?)")
                .arg(records::companyNumberSql()),
            {table, table});
        if (!r.next())
            throw missing();
        company = records::companyNumber(r.value(0));
        if (company.isEmpty())
            return QString();
        if (!r.value(2).toBool() || r.value(1).isNull())
            throw missing();
        n = r.value(1).toLongLong();
    } else {
        // A SQLite write begins immediately (BEGIN IMMEDIATE): the write lock is taken before the company's number
        // and the counter are read.
        db::Write(c).run([&] {
            company = records::companyInWrite(c).number;
            if (company.isEmpty())
                return;
            db::Query up(c, QStringLiteral("UPDATE bill_no_seq SET next_no = next_no + 1 WHERE tbl = :t"));
            up.bind(QStringLiteral(":t"), table);
            up.exec();
            if (up.rowsAffected() != 1)
                throw missing();
            n = db::scalar(c, QStringLiteral("SELECT next_no - 1 FROM bill_no_seq WHERE tbl = ?"), {table})
                    .toLongLong();
        });
        if (company.isEmpty())
            return QString();
    }
    return head + company + '_' + kind + '_' + QString::number(n);
}

QString GetMacAddress() { return sys::macAddress(); }

QString GetBatchNo(const QString &dateTimeText)
{
    const QDateTime dt = StrToDateTime(dateTimeText, formatSettings());
    if (!dt.isValid())
        throw std::runtime_error(QStringLiteral("“%1”不是有效的日期时间").arg(dateTimeText).toStdString());
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto two = [](int v) { return PadString(2, QString::number(v), QStringLiteral("0"), QStringLiteral("L")); };
    return PadString(4, QString::number(d.year()), QStringLiteral("0"), QStringLiteral("L")) + two(d.month())
        + two(d.day()) + two(t.hour()) + two(t.minute()) + two(t.second());
}

QString WriteLoginLog(const QString &userId, const QString &userName, const QString &posId, const QString &loginIp,
                      const QString &loginMac)
{
    try {
        const QSqlDatabase c = connection();
        const db::ExemptWrites log(c, db::Exemption::LoginLog);
        db::exec(c,
                 QStringLiteral("INSERT INTO logtab (user_id, user_name, pos_id, login_ip, login_mac, login_time) "
                                "VALUES (?, ?, ?, ?, ?, %1)")
                     .arg(db::dialect::serverNow(db::engineOf(c))),
                 {userId, userName, posId, loginIp, loginMac});
    } catch (const std::exception &e) {
        // The login goes on without its log row.
        qCWarning(lcCommon, "login log not written: %s", e.what());
    }
    return QStringLiteral("0");
}

QString PickerDateTimeText(const QDate &date, const QTime &time)
{
    return DateToStr(date, formatSettings()) + ' ' + TimeToStr(time, formatSettings());
}

QString PickerDateTimeText(const QDateTimeEdit *datePicker, const QDateTimeEdit *timePicker)
{
    return PickerDateTimeText(datePicker ? datePicker->date() : QDate(), timePicker ? timePicker->time() : QTime());
}

QString NewStoreBillNo(const QString &code) { return DrawBillNumber(connection(), QStringLiteral("store_bill"), code); }

QString NewStocktakeBillNo(const QString &code)
{
    return DrawBillNumber(connection(), QStringLiteral("pd_bill"), code);
}

QString NewPriceChangeBillNo(const QString &code)
{
    return DrawBillNumber(connection(), QStringLiteral("tj_bill"), code);
}

QString NewReplenishBillNo(const QString &code)
{
    return DrawBillNumber(connection(), QStringLiteral("buhuo_bill"), code, QStringLiteral("BH"));
}

QString NewProviderId(const QString &flag)
{
    if (flag.trimmed().isEmpty())
        return QString();
    // Codes with letters (a chain's own "K01"-style partners) are passed over: the next code follows the largest
    // code of digits alone, and one that would not fit a 64-bit integer counts as not numeric either.
    const QSqlDatabase db = connection();
    const QString digitsOnly = db::engineOf(db) == db::Engine::SQLite
                                   ? QStringLiteral("provider_id <> '' AND provider_id NOT GLOB '*[^0-9]*' "
                                                    "AND length(provider_id) <= 18")
                                   : QStringLiteral("provider_id ~ '^[0-9]{1,18}$'");
    const QVariant next = db::scalar(
        db, QStringLiteral("SELECT MAX(CAST(provider_id AS BIGINT)) + 1 FROM provider WHERE flag = ? AND ") + digitsOnly,
        {flag});
    const QString value = next.isNull() ? QString() : next.toString().trimmed();
    if (!value.isEmpty())
        return PadString(9, value, QStringLiteral("0"), QStringLiteral("L"));
    return flag + PadString(8, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("L"));
}

QString PadString(int len, const QString &text, const QString &pad, const QString &side)
{
    if (pad.isEmpty())
        return text;
    const bool left = side == QLatin1String("l") || side == QLatin1String("L");
    const bool right = side == QLatin1String("r") || side == QLatin1String("R");
    if (!left && !right)
        return text;
    QString s = text;
    while (sys::gbkWidth(s) < len) // lengths count bytes of the system's code page
        s = left ? pad + s : s + pad;
    return s;
}

void SetColumnLimits(const QString &table, const QList<std::pair<QLineEdit *, QString>> &boxes)
{
    for (const auto &[box, column] : boxes)
        if (const int limit = schema::textLimit(table, column); box && limit > 0)
            box->setMaxLength(limit);
}

QString typedNewPassword(QLineEdit *fresh, QLineEdit *again)
{
    const QString text = fresh->text().trimmed();
    QString refusal;
    if (text.isEmpty() || again->text().trimmed().isEmpty())
        refusal = QStringLiteral("密码为空，请检查您的输入！");
    else if (text != again->text().trimmed())
        refusal = QStringLiteral("两次输入密码不一致，请检查您的输入！");
    else if (sys::passwordFault(text) == sys::PasswordFault::Characters)
        refusal = sys::passwordCharsMessage();
    if (refusal.isEmpty())
        return text;
    ui::info(ui::kInfo, refusal);
    fresh->setFocus();
    return QString();
}
