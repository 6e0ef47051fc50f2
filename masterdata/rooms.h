// TForm_storeroom1 "仓库设置": warehouses and shops under their store types.
#pragma once
#include "masterdata/master_editor.h"
#include "platform/ui/window.h"
#include "ui_rooms.h"

#include <QPointer>

class TForm_storeroom1 : public ui::Window<TForm_storeroom1>, public Ui::TForm_storeroom1 {
    Q_OBJECT
public:
    explicit TForm_storeroom1(QWidget *parent = nullptr);

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    void RoomChosen(const QString &code);

signals:
    // A room was saved or deleted: the window that opened this one refreshes its room picker.
    void recordsChanged();


private:
    masterdata::MasterEditor *editor_;
};

extern QPointer<TForm_storeroom1> Form_storeroom1;
