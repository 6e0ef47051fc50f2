// Periods of list and query windows: the presets ("今天" … "一年"), the date and time pickers, and the period
// selector that puts them together (ComboBox_sjd, DateTimePicker_b / DateTimePicker1 for the start,
// DateTimePicker_e / DateTimePicker2 for the end: the same component names in every window that has one).
#pragma once
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QStringList>
#include <QTimeEdit>
#include <QWidget>

class QComboBox;

namespace ui {

// The presets in the order the drop-down lists them.
QStringList periodPresets();
// Days back of a preset: 0, 1, 7, 15, 30, 180, 365 ("本月" is 30 days, not the calendar month). A text that is no
// preset, the empty text included, counts as "今天".
int presetDays(const QString &preset);

enum class PeriodEnd {
    Now,        // bill lists and the login log: the period ends at the moment the preset is chosen
    EndOfToday, // query windows: the period ends today at 23:59:59
};

struct Period {
    QDateTime begin;
    QDateTime end;
    friend bool operator==(const Period &, const Period &) = default;
};

// The period a preset chosen at `now` gives: from its days back at 00:00:01 to the end rule's end.
Period presetPeriod(const QString &preset, const QDateTime &now, PeriodEnd end = PeriodEnd::Now);

// Date picker "yyyy-MM-dd" with a calendar drop-down.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);
};

// Time picker "HH:mm:ss".
class TimePicker : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimePicker(QWidget *parent = nullptr);
};

// Date and time in one picker, "yyyy-MM-dd HH:mm:ss" (a bill's date).
class DateTimePicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit DateTimePicker(QWidget *parent = nullptr);
};

// The preset drop-down and the four pickers in one strip: preset, "日期", start date and time, "至", end date and
// time. No preset is chosen at first. Choosing one (or typing a text into an editable drop-down) sets the pickers
// and emits presetChosen(); it never queries by itself.
class PeriodSelector : public QWidget {
    Q_OBJECT
public:
    explicit PeriodSelector(QWidget *parent = nullptr);

    void setPeriodEnd(PeriodEnd end) { end_ = end; }

    QComboBox *presetBox() const { return preset_; }
    DatePicker *beginDate() const { return beginDate_; }
    TimePicker *beginTime() const { return beginTime_; }
    DatePicker *endDate() const { return endDate_; }
    TimePicker *endTime() const { return endTime_; }

    QDateTime begin() const;
    QDateTime end() const;
    void setPeriod(const Period &period);
    // Both bounds at one moment: how list windows show their pickers before a preset is chosen.
    void setMoment(const QDateTime &moment) { setPeriod({moment, moment}); }

signals:
    void presetChosen();

private:
    void presetChanged();

    QComboBox *preset_;
    DatePicker *beginDate_;
    TimePicker *beginTime_;
    DatePicker *endDate_;
    TimePicker *endTime_;
    PeriodEnd end_ = PeriodEnd::Now;
};

} // namespace ui
