// The warehouse bill windows, each the bill window with its kind's description (stock_kinds.h). Internal use and
// internal return are the description alone; the stocktake, the price adjustment, the direct delivery and the
// warehouse transfer add the boxes of their own.
#pragma once
#include "bills/bill_window.h"
#include "platform/ui/window.h"
#include <QPointer>

class QLineEdit;
class QPushButton;

VEX_WINDOW(Form_nbly, bills::BillWindow) // 商品内部领用处理
VEX_WINDOW(Form_nbtl, bills::BillWindow) // 商品内部退料处理

// 商品盘点处理: the count starts at the book quantity; the procedure books the difference.
class TForm_sppd;
extern QPointer<TForm_sppd> Form_sppd;
class TForm_sppd : public ui::Window<TForm_sppd, bills::BillWindow> {
    Q_OBJECT
public:
    explicit TForm_sppd(QWidget *parent = nullptr);

    QLineEdit *Edit_dqkc = nullptr; // the book quantity (the bill window's stock box)
    QLineEdit *Edit_sj = nullptr;   // hidden: the sale price
    QPushButton *BitBtn_plrl = nullptr; // 批量录入

    void BitBtn_plrlClick();
    // Posts each goods of a list as a counted line (the batch input); returns the goods refused, with why.
    QStringList PostCounts(const QList<std::pair<QString, QString>> &counts);

protected:
    void prepareLine() override;
    bool checkLine() override;
    void goodsChosen(int row) override;
    void lineTakenBack() override;
    bills::ExtraParams extraParams(bool posting) const override;
    void reportPrepared(report::Report &r) override;
};

// 商品调价处理: no room, an approval number, old and new price and value per goods.
class TForm_tiaojia;
extern QPointer<TForm_tiaojia> Form_tiaojia;
class TForm_tiaojia : public ui::Window<TForm_tiaojia, bills::BillWindow> {
    Q_OBJECT
public:
    explicit TForm_tiaojia(QWidget *parent = nullptr);

    QLineEdit *Edit_pwh = nullptr, *Edit_tjq_unit_price = nullptr, *Edit_tjq_money = nullptr,
              *Edit_tjh_money = nullptr, *Edit_fact_money = nullptr;
    // Recomputes the old and new values and their difference from the quantity and the two prices.
    void Recompute();

protected:
    void prepareLine() override;
    bool checkLine() override;
    void goodsChosen(int row) override;
    void lineTakenBack() override;
    void childCleared() override;
    void mainCleared() override;
    void headerLoaded(const bills::BillHeader &h) override;
    bills::ExtraParams extraParams(bool posting) const override;
    void reportPrepared(report::Report &r) override;
};

// 商品直拨单: bought from a supplier through a warehouse and handed on to a customer or department.
class TForm_zbd;
extern QPointer<TForm_zbd> Form_zbd;
class TForm_zbd : public ui::Window<TForm_zbd, bills::BillWindow> {
    Q_OBJECT
public:
    explicit TForm_zbd(QWidget *parent = nullptr);

    QLineEdit *Edit_lybm = nullptr, *Edit_lybh = nullptr;
    QPushButton *Button_ly = nullptr;
    ui::PickerPanel *CustomerPanel = nullptr;
    grid::Dataset *ADOQuery1 = nullptr;

protected:
    bool checkLine() override;
    void mainCleared() override;
    void headerLoaded(const bills::BillHeader &h) override;
    void headerLockChanged(bool fixed) override;
    bills::ExtraParams extraParams(bool posting) const override;

private:
    void searchCustomers(const QString &text);
};

// 商品调拨处理: out of the issuing room into the receiving room; the partner boxes hold the receiving room.
class TForm_dbd;
extern QPointer<TForm_dbd> Form_dbd;
class TForm_dbd : public ui::Window<TForm_dbd, bills::BillWindow> {
    Q_OBJECT
public:
    explicit TForm_dbd(QWidget *parent = nullptr);

    QLineEdit *Edit_dfkfname = nullptr, *Edit_dfkfbh = nullptr; // the partner boxes under the transfer's names

protected:
    bool checkLine() override;
    bills::ExtraParams extraParams(bool posting) const override;
    void reportPrepared(report::Report &r) override;

private:
    bool receiving_ = false; // the room picker fills the receiving room
};

namespace stock {
// Registers the windows of this folder with the form registry.
void registerForms();
} // namespace stock
