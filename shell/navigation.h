// TForm_daohang: the navigation window inside the main window. Four sections (purchase, sales, warehouse, system),
// each a workflow picture with flat buttons over its steps and text links beside it; every entry runs the main-menu
// item it stands for, and only when that item is usable by the menu rights.
#pragma once
#include "platform/ui/ui.h"

#include <QLabel>
#include <QPointer>

class QToolButton;
class TMainFrame;

// A text link of the navigation window.
class TNavLabel : public QLabel {
    Q_OBJECT
public:
    TNavLabel(const QString &text, QWidget *parent);
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Entries with a handler of their own (the labels beside a button use the button's handler).
#define VEX_NAV_HANDLERS(X)                                                                                            \
    X(SpeedButton12) X(SpeedButton13) X(SpeedButton14) X(SpeedButton15) X(SpeedButton16) X(Label5) X(Label3)           \
    X(Label4) X(Label7) X(Label8) X(Label9) X(Label6) X(SpeedButton5) X(SpeedButton7) X(SpeedButton8) X(SpeedButton9)  \
    X(SpeedButton10) X(SpeedButton11) X(Label12) X(Label14) X(Label15) X(Label16) X(Label17) X(Label18) X(Label19)     \
    X(Label20) X(Label21) X(Label22) X(Label23) X(SpeedButton6) X(SpeedButton26) X(SpeedButton27) X(SpeedButton28)     \
    X(SpeedButton29) X(SpeedButton30) X(SpeedButton31) X(SpeedButton32) X(SpeedButton33) X(SpeedButton34) X(Label26)   \
    X(Label28) X(Label29) X(Label30) X(Label31) X(Label32) X(Label33) X(Label34) X(Label35) X(SpeedButton35)           \
    X(SpeedButton17) X(SpeedButton18) X(SpeedButton19) X(SpeedButton20) X(SpeedButton22) X(SpeedButton23)              \
    X(SpeedButton24) X(SpeedButton25) X(Label40) X(SpeedButton21) X(Label44) X(Label45) X(Label46) X(Label47)        \
    X(Label48) X(Label49)

class TForm_daohang : public ui::MdiChild {
    Q_OBJECT
public:
    // owner: the main window, which also serves as the frame whose menu items the entries run.
    explicit TForm_daohang(QWidget *owner);

    void shown() override;
    void ShowSection(QToolButton *button);
    void SpeedButton1Click(); // also bound to SpeedButton4
    void SpeedButton2Click();
    void SpeedButton3Click();

#define VEX_DECLARE_NAV(n) void n##Click();
    VEX_NAV_HANDLERS(VEX_DECLARE_NAV)
    // Banner links: the calendar page; the company record (under the right of its menu item N17).
    void Label41Click();
    void Label43Click();

    QWidget *Panel2, *Panel1, *Panel_cggl, *Panel_xsgl, *Panel_ckgl, *Panel_xtgl;
    QLabel *Image1, *Image2, *Image_cggl, *Image_xsgl, *Image_ckgl, *Image_xtgl;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;

protected:
    void closeEvent(QCloseEvent *event) override; // closing minimises it inside the main window
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the entry of a component (its menu item under the rights rule, a message, or nothing).
    void entry(const QString &component);
    void layoutSections();
    TMainFrame *frame() const;
    QPointer<QWidget> owner_;
    bool shownOnce_ = false;
};

extern QPointer<TForm_daohang> Form_daohang;
