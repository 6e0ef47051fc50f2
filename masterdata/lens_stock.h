// TForm_jpkctj "镜片库存统计": the lens stock of one supplier, category and variety in one room as a sphere-by-cylinder
// grid, for myopic or hyperopic lenses, with its print.
#pragma once
#include "platform/ui/picker.h"
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"

#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}
namespace report {
class Report;
}

class TForm_jpkctj : public ui::Window<TForm_jpkctj> {
    Q_OBJECT
public:
    explicit TForm_jpkctj(QWidget *parent = nullptr);
    ~TForm_jpkctj() override;

    QLineEdit *Edit_dwname, *Edit_dwbh, *Edit_kfname, *Edit_kfbh;
    QPushButton *Button9, *Button10, *BitBtn_dr, *Button3, *Button2, *Button4;
    QComboBox *ComboBox_dl, *ComboBox_xh, *ComboBox_js;
    grid::DataGrid *DBGridEh4;
    grid::Dataset *ADOQ1;
    ui::PickerPanel *Panel6, *Panel7; // suppliers, rooms
    grid::Dataset *ADOQ5, *ADOQ6;
    report::Report *frReport1;

    void shown() override;
    void ComboBox_dlChange();
    void BitBtn_drClick();
    // Prepares the report (data and variables); false when a box is empty. Button3 shows it in the preview.
    bool PrepareReport();
    void Button3Click();
    void Button2Click();

private:
    void fillVarieties();
    // Shows what a run of the statistics did; one whose outcome is unknown leaves the grid empty, and the next run
    // simply runs again (a run replaces the user's rows of the room).
    void closeStatistics();
    ui::WriteView view_{this, [this] { closeStatistics(); }};
};

extern QPointer<TForm_jpkctj> Form_jpkctj;
