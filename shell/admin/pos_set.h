// TForm_pos_set "POS机列表维护": the till terminals (pos_set), edited in place, and the workstation's presence
// report (jxc_connstate) at the interval of factory_info.pos_refresh_time.
#pragma once
#include "platform/ui/window.h"
#include "platform/ui/write_view.h"
#include "ui_pos_set.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace grid {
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

class TForm_pos_set;
extern QPointer<TForm_pos_set> Form_pos_set;

// Laid out in pos_set.ui: DBGridEh1 and the buttons BitBtn_add, BitBtn_save, BitBtn_del, BitBtn_close.
class TForm_pos_set : public ui::Window<TForm_pos_set>, public Ui::TForm_pos_set {
    Q_OBJECT
public:
    explicit TForm_pos_set(QWidget *parent = nullptr);

    grid::Dataset *ADOQ1;

    void shown() override;
    void BitBtn_addClick();
    void BitBtn_saveClick();
    void BitBtn_delClick();
    // Re-reads the rows after a report, keeping the current one; a changed row is written first.
    void RefreshList();

    // The terminal number after the largest one: three digits with leading zeros ("001" for the first).
    static QString NextPosId(const QStringList &existing);

private:
    void readTerminals();
    // Shows the rows' writes of unknown outcome: the terminals are read again as stored.
    ui::WriteView view_{this, [this] { readTerminals(); }};
};
