// TForm_pos_set "POS机列表维护": the till terminals (pos_set), edited in place, and the workstation's presence
// report (jxc_connstate) at the interval of factory_info.pos_refresh_time.
#pragma once
#include "platform/ui/ui.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QPushButton;
namespace grid {
class DataGrid;
class Dataset;
}

namespace admin {

// The presence report of this workstation: one timer per program, however often the terminal list is opened. The
// first showing of the list starts it; it then reports until the program ends, and every open terminal list
// re-reads its rows after each report.
class PresenceTimer : public QObject {
    Q_OBJECT
public:
    static PresenceTimer *instance();
    // Starts reporting every `minutes` minutes (a running timer takes the new interval); 0 or less: no start.
    void start(int minutes);
    void stop();
    bool isActive() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }
    // One report now: jxc_connstate with this workstation's address and user, then the lists refresh.
    void Timer1Timer();

signals:
    void reported();

private:
    explicit PresenceTimer(QObject *parent);
    QTimer timer_;
};

} // namespace admin

class TForm_pos_set : public ui::DialogWindow {
    Q_OBJECT
public:
    explicit TForm_pos_set(QWidget *parent = nullptr);

    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQ1;
    QPushButton *BitBtn_add;
    QPushButton *BitBtn_save;
    QPushButton *BitBtn_del;
    QPushButton *BitBtn_close;

    void FormShow();
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    // Re-reads the rows after a report, keeping the current one; a changed row is written first.
    void RefreshList();

    // The terminal number after the largest one: three digits with leading zeros ("001" for the first).
    static QString NextPosId(const QStringList &existing);

protected:
    void showEvent(QShowEvent *event) override;
};

extern QPointer<TForm_pos_set> Form_pos_set;
