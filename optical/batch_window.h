// The batch window: what the lens grid and goods list windows (lens_grid_window.h, goods_list_window.h) have alike.
// The header strip (bill number, date, handler, note, room, supplier, class), the supplier picker, the other room
// and source bill boxes of the transfer and replenishment members, the import of a stored batch list with its
// internal-return room, the text-file import, the message panel, the bottom button row and the print.
//
// A design derives from it, creates the boxes with setupBatch(), lays out its own fields with addField() in its
// order, calls addOtherSide() and addImportBox(), adds its body to the main layout and closes with finishLayout().
#pragma once
#include "database/records/bill.h"
#include "optical/window_parts.h"
#include "platform/ui/ui.h"
#include "platform/ui/write_view.h"

#include <functional>
#include <initializer_list>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace db {
class Error;
}
namespace grid {
class Dataset;
}
namespace report {
class Report;
}

namespace optical {

class MessagePanel;

// What the members of both designs describe alike: class and caption, the header boxes shown, the submit's rules,
// the template and the texts printed.
struct BatchMember {
    const char *className = "";
    QString title;
    QString roomLabel = QStringLiteral("库房名称");
    bool importBox = true;          // 被导入定单号 and 导入
    bool internalReturnBox = false; // 内部退货入库 and 退货库房
    // What the transfer windows show besides; each is off or empty for every other window.
    QString otherRoomLabel, otherRoomIdLabel; // the other room's boxes Edit_rkkfname, Edit_rkfbh (shown when named)
    QString sourceBillLabel;        // Edit_ck_billno, the transfer-out bill received (shown when named)
    bool requireSourceBill = false; // 提交 refuses an empty Edit_ck_billno ("出库单编号不能为空!")
    bool fileImport = false;        // the text-file 导入 (Button3) shown
    bool plainSubmit = false;       // 提交 runs no check and asks nothing
    bool printButtons = true;       // 打印 and the template designer shown
    bool clearMessagesOnClose = false; // the panel's 关闭 empties the messages too
    QString templateName;
    QString printTitle, printDateLabel, printPersonLabel;
    // The supplier picker 选择 beside 供货单位; choosing a supplier reloads the class's varieties.
    SupplierSearch supplierPicker = SupplierSearch::None;

    // The printed texts: the title, the date's label and the person's label.
    void prints(const QString &title, const QString &dateLabel, const QString &personLabel = QString());
};

class BatchWindow : public ui::DialogWindow {
    Q_OBJECT
public:
    // The opener's header (bill number, date, room, supplier, handler, note), shown when the window is.
    void setHeader(const bills::BillHeader &h);
    // The opener wrote this window's work rows just before opening it (its stored batch bill loaded into them, or
    // them emptied): the window is what shows that write, so a line lost as it reads them says they are saved.
    void openOverWrittenRows() { overWrittenRows_ = true; }
    virtual bills::BillHeader header() const;
    // Fills the report of 打印 (tests render it); a design adds its own datasets and texts.
    virtual void PrepareReport(report::Report &r);

    QLineEdit *Edit_djbh, *Edit_kfname, *Edit_kfbh, *Edit_dwname, *Edit_dwbh, *Edit_jsr, *Edit_bz, *Edit_drddbh, *Edit1;
    QComboBox *ComboBox_dl, *ComboBox_thkf;
    QDateTimeEdit *DateTimePicker_billdate;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn_dr, *Button1, *Button3, *Button4;
    QLabel *Label_room;
    QProgressBar *ProgressBar1;
    // The other room and the source bill (transfer and replenishment members).
    QLineEdit *Edit_rkkfname, *Edit_rkfbh, *Edit_ck_billno;
    // The supplier picker's panel (members with one).
    ui::PickerPanel *Panel6 = nullptr;

    // The class chosen: the class's varieties into the variety box.
    virtual void ComboBox_dlChange();
    void CheckBox1Click();

protected:
    BatchWindow(QWidget *parent, bool enterAsTab);

    // The member's boxes, the header grid and the main layout; `varieties` is the design's variety box.
    void setupBatch(const BatchMember &m, QComboBox *varieties);
    // A labelled box in the next cell of the four-column header grid; returns its label.
    QLabel *addField(const QString &label, QWidget *box);
    // A box without a label in the next cell.
    void addBox(QWidget *box);
    // The other room's boxes and the source bill box where the member names them; hidden otherwise.
    void addOtherSide();
    // 被导入定单号 and 导入, with 内部退货入库 and 退货库房 for a member with an internal return.
    void addImportBox();
    // The supplier picker (when the member has one) with the names of its button and query.
    SupplierPicker *addSupplierPicker(const char *buttonName, const char *datasetName);
    // Print and design buttons of the member's template.
    void addPrintButtons(QPushButton *print, QPushButton *design);
    // The message panel (its 关闭 named closeName) and the bottom row: the progress bar, then the buttons.
    MessagePanel *finishLayout(const QString &closeName, const QList<QPushButton *> &buttons);
    QVBoxLayout *mainLayout() const { return main_; }

    // The key of the work rows: company, user, window instance and the number box.
    WorkKey workKey() const;
    // What the window shows on opening: the given header, the supplier of a stored batch bill of `storedHeaders`
    // (members with a picker), the internal-return room of a stored bill. Returns the header shown.
    bills::BillHeader showHeader(const QString &storedHeaders);
    // The rows of the window read again.
    virtual void openRows() = 0;
    // The datasets the template binds (打印 and the designer).
    virtual void bindRows(report::Report &r) = 0;
    // The design's own report variables, set after the header's.
    virtual void memberVariables(report::Report &r) = 0;
    // Called at the end of PrepareReport: a member sets its own report variables and datasets.
    virtual void reportPrepared(report::Report &) {}

    // 导入 of a stored batch list: a class chosen, a number typed, a list of the class with flag `importFlag` stored
    // that no other bill took over, and the user's yes to overwriting the rows. Returns the class code; nullopt
    // (said) otherwise.
    std::optional<QString> storedListToImport(bool lenses, const QString &importFlag, const QString &listName);
    // The imported list's internal-return mark and room into the boxes.
    void showImportedReturn(bool internal, const QString &room);
    // The whole 导入 of a stored batch list: storedListToImport, then `import` of the list (number, class) into the
    // design's rows, which gives the list's internal-return mark and room; those shown and the rows read again.
    using StoredListImport = std::function<bool(const QString &, const QString &, bool *, QString *)>;
    void importStoredList(bool lenses, const QString &importFlag, const QString &listName,
                          const StoredListImport &import);
    // The text-file 导入: asks for the file (filter as the dialog's) and reads it with `import`, the progress bar
    // following; the rows read again.
    void importTextFile(const QString &filter,
                        const std::function<int(const QString &, const std::function<void(qint64, qint64)> &)> &import);
    // 提交 after the check: the user's yes that 校验 ran and found nothing.
    static bool checkConfirmed();
    // The store bill a checked submit writes: a new number of `kind` (put into the box, after the question) when the
    // rows write a new bill, else `stored`, overwritten after the question. nullopt when declined or no number.
    struct Target {
        QString billNo;
        bool overwrite = false;
    };
    std::optional<Target> storeBillTarget(bool writesNew, const QString &kind, const QString &stored);
    // The number of the plain submit: a new number of `kind` when the rows write a new bill, else `stored`.
    std::optional<Target> plainTarget(bool writesNew, const QString &kind, const QString &stored);
    // 提交 of a member that needs the source bill refuses an empty Edit_ck_billno; true when it may go on.
    bool sourceBillGiven();
    // Shows what a submit did: a refusal (in a plain box, unless it keeps its own) or failure ("事物提交失败!" before
    // the cause) goes into the messages too; a saved submit is said (`saved`, empty: nothing), then `shown` shows its result and the rows are read again. An
    // unknown outcome reads the rows again. True when saved.
    bool showSubmit(const std::function<void()> &submit, const QString &saved, const std::function<void()> &shown);
    // Shows what another write of the rows did (新生成表, 价格加载, 导入 …): "事物执行失败！" before the cause when
    // nothing was saved (a refusal too when `refusalFails`); once saved, `shown` runs and the rows are read again.
    bool showRowsWrite(const std::function<void()> &write, const std::function<void()> &shown = {},
                       bool refusalFails = false);
    // Runs the reading of the window as it is shown; over rows its opener wrote, as the showing of a saved write.
    void showOpened(const std::function<void()> &open);
    // Opens the rows of a store-side window, first taking over the work rows of `tables` an older set left without a
    // window key (optical/work_key.h): that write is told as showRowsWrite tells one. Refused, the window's own rows
    // are shown still; of unknown outcome, they are read again before the next action.
    void openTakingOverUnkeyedRows(const QStringList &tables);
    // Writes the rows typed into the grids (each dataset's changed records). A write of unknown outcome is told
    // through the view, the rows read again (false); a refusal or failure is thrown on.
    bool postRows(std::initializer_list<grid::Dataset *> rows);
    // A refused submit: its text into the messages and said in a plain box, as the grids tell their refusals (one
    // that keeps its box under its caption, the return room's box focused when it is missing).
    void submitRefused(const db::Refusal &r);
    // A failed submit: its cause logged, its text into the messages and said.
    void submitFailed(const db::Error &e);
    // 打印 and the designer on the member's template.
    void printPreview();
    void printDesign();

    MessagePanel *messages_ = nullptr;
    // Shows the outcome of the rows' writes; the rows are what it reads again.
    ui::WriteView view_;

private:
    bool overWrittenRows_ = false;
    BatchMember batch_;
    QComboBox *varieties_ = nullptr;
    QGridLayout *header_ = nullptr;
    QVBoxLayout *main_ = nullptr;
    int row_ = 0, col_ = 0;
    QWidget *lastBox_ = nullptr;
    QString windowKey_;
    bool headerGiven_ = false;
    bills::BillHeader given_;
};

} // namespace optical
