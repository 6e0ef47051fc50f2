// TForm_xlpjmxb "商品目录列表": the goods catalogue, a tree of categories and goods beside the entry panel, and a
// read-only browse list (an edit goes through 保存 and its checks, never through the grid).
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/window.h"
#include "ui_goods_catalogue.h"

#include <QPointer>

namespace grid {
class Dataset;
class FieldMapper;
}

class TForm_xlpjmxb : public ui::Window<TForm_xlpjmxb>, public Ui::TForm_xlpjmxb {
    Q_OBJECT
public:
    explicit TForm_xlpjmxb(QWidget *parent = nullptr);

    grid::Dataset *ADOQ3;
    // The goods the entry panel edits (a loaded one, or a new one): the boxes are bound to its fields, and 保存 hands
    // it to the goods store, which writes it; the record itself is never posted.
    grid::Dataset *ADOQ1;

    void shown() override;
    void LoadCategoryTree();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void Button1Click();
    void BitBtn_queryClick();
    void GoodsChosen(const QString &code);
    void CategoryChosen(const QString &code);
    // Leaving 所属类型: with no category at all the category window opens first; with none chosen the focus
    // comes back.
    void ComboBox_sslxExit();

signals:
    // A goods was saved or deleted: the window that opened this one refreshes its goods picker.
    void recordsChanged();


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setIdle();
    // Opens the record of a goods; an empty code starts a new, empty one.
    void openRecord(const QString &code);
    QString field(const char *name) const;
    masterdata::MasterEditor *editor_;
    grid::FieldMapper *boxes_;
};

extern QPointer<TForm_xlpjmxb> Form_xlpjmxb;
