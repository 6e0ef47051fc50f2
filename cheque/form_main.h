// The register window "支票打印": enter a cheque, save it to the register, page through the stored cheques, print
// the current one on its bank's template and open the master lists.
#pragma once
#include "cheque/widgets.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <functional>
#include <memory>

namespace report { class Report; }

namespace cheque {

// The template file for a bank's template kind ("工商银行" …), the cheque type text ("现金" prints the cash
// cheque, any other text the transfer cheque) and the print mode (0 "普通", 1 "特殊"); "" for an unknown kind.
QString ChequeTemplateFile(const QString &templateKind, const QString &chequeType, int printMode);
// The same choice for the designer, which needs the exact type: "现金" or "转帐"; "" for any other text.
QString ChequeDesignFile(const QString &templateKind, const QString &chequeType, int printMode);

class TForm_main : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_main(QWidget *parent = nullptr);
    ~TForm_main() override;

    QLabel *Label_title;
    QComboBox *czplx;
    QDateTimeEdit *csj;
    QLabel *sj;
    TCalcEdit *rxdbj;
    QLabel *cdx;
    TCurrencyEdit *snccy;
    QGroupBox *cms;
    QRadioButton *cms0; // 普通
    QRadioButton *cms1; // 特殊
    QLineEdit *cdw;
    QToolButton *cdwButton;
    QLineEdit *czphm;
    QComboBox *cyh;
    QComboBox *czh;
    QComboBox *cyt;
    TDBNavigator *DBN1;
    QPushButton *BitBtn1; // 增加
    QPushButton *BitBtn2; // 保存
    QPushButton *BitBtn3; // 打印
    QPushButton *BitBtn4; // 修改
    QPushButton *BitBtn5; // 退出
    QToolBar *ToolBar1;
    QAction *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton4, *ToolButton5, *ToolButton6;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel[4];

    // The template kind of the bank last looked up for printing or designing.
    QString TemplateKind;

    int printMode() const { return cms1->isChecked() ? 1 : 0; }
    void setUserName(const QString &name);

    // The report component: its variables stay set from one print to the next.
    report::Report &bbdy() { return *bbdy_; }
    QVariant reportVariable(const QString &name) const { return variables_.value(name); }
    // What "打印" does with the loaded template (default: the preview) and what "修改" does (default: the designer).
    std::function<void(report::Report &)> previewHandler;
    std::function<void(report::Report &)> designHandler;

    // Handlers.
    void shown() override;
    void csjChange();
    void rxdbjChange();
    void cyhChange();
    void czhChange();
    void cytChange();
    void cdwButtonClick();
    void DBN1Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void ToolButton6Click();

    // The save of the current cheque; false when it was refused.
    bool datasave();
    // Shows the current register row in the plain boxes.
    void displayRow();
    void bb_print();
    void bb_build();
    void SetCashChequeVariables();

    void reject() override; // Esc closes as the close button does

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void fillDataBoxes();
    // The current cheque's date; invalid when it has none.
    QDateTime chequeDate() const;
    void setBrowseButtons(bool on);
    void setPrintVariables();
    void setVariable(const QString &name, const QVariant &value);
    bool loadTemplate(const QString &file);
    void refuse(const QString &text, QWidget *focus = nullptr);

    // How the window tells what the register's posts did; an unknown outcome reads the register again and shows the
    // cheque as stored.
    ui::WriteView view_{this, [this] { readRegister(); }};
    void readRegister();

    std::unique_ptr<report::Report> bbdy_;
    QVariantMap variables_;
    bool filling_ = false;
    grid::FieldMapper *boxes_ = nullptr;
    bool syncing_ = false;
    bool shownOnce_ = false;
};

extern QPointer<TForm_main> Form_main;

// Ends the program (the register window is its main window).
void terminateProgram();

} // namespace cheque
