/*
 * Gives the period presets and their days back, turns a preset into begin and end moments, and
 * sets up the date and time pickers. PeriodSelector lays out a preset drop-down beside four
 * pickers. Choosing a preset reads the clock, computes the period with the selector's end rule,
 * writes it into the pickers and emits presetChosen. begin() and end() read back whatever the
 * pickers hold at that moment, preset or hand-edited.
 */
#include "platform/ui/period.h"
#include "platform/ui/window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace ui {

namespace {
struct Preset {
    // The names are u"" literals, so they are UTF-16 whatever the execution character set, and
    // fromUtf16 reads them directly.
    const char16_t *name;
    int days;
};
constexpr Preset kPresets[] = {{u"今天", 0},  {u"昨天", 1},   {u"一周", 7},  {u"半月", 15},
                               {u"本月", 30}, {u"半年", 180}, {u"一年", 365}};
} // namespace

QStringList periodPresets()
{
    QStringList out;
    for (const Preset &p : kPresets)
        out << QString::fromUtf16(p.name);
    return out;
}

// Linear search over the table; an unknown text falls through to 0, the same as 今天.
int presetDays(const QString &preset)
{
    for (const Preset &p : kPresets)
        if (preset == QString::fromUtf16(p.name))
            return p.days;
    return 0;
}

Period presetPeriod(const QString &preset, const QDateTime &now, PeriodEnd end)
{
    // Days are subtracted from the date alone, and the begin is 00:00:01 rather than midnight. 一周
    // chosen at any time on day D begins at D−7 00:00:01; 今天 begins on D itself.
    const QDateTime begin(now.date().addDays(-presetDays(preset)), QTime(0, 0, 1));
    // EndOfToday ends at 23:59:59 of now's date; Now ends at the given moment itself.
    return {begin, end == PeriodEnd::Now ? now : QDateTime(now.date(), QTime(23, 59, 59))};
}

// A picker is never narrower than its whole text: a layout short of room squeezes the boxes beside it instead.
static void keepWholeText(QDateTimeEdit *picker) { picker->setMinimumWidth(picker->sizeHint().width()); }

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    // The width is fixed after the display format is set, because the size hint depends on that
    // format.
    keepWholeText(this);
}

TimePicker::TimePicker(QWidget *parent) : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
    keepWholeText(this);
}

DateTimePicker::DateTimePicker(QWidget *parent) : QDateTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    keepWholeText(this);
}

PeriodSelector::PeriodSelector(QWidget *parent)
    : QWidget(parent)
    , preset_(make<QComboBox>(this, QStringLiteral("ComboBox_sjd")))
    , beginDate_(make<DatePicker>(this, QStringLiteral("DateTimePicker_b")))
    , beginTime_(make<TimePicker>(this, QStringLiteral("DateTimePicker1")))
    , endDate_(make<DatePicker>(this, QStringLiteral("DateTimePicker_e")))
    , endTime_(make<TimePicker>(this, QStringLiteral("DateTimePicker2")))
{
    preset_->addItems(periodPresets());
    // This runs before the connect below, so clearing the selection fires no presetChanged, and
    // the pickers keep their default values.
    preset_->setCurrentIndex(-1);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(preset_);
    l->addWidget(new QLabel(QStringLiteral("日期"), this));
    l->addWidget(beginDate_);
    l->addWidget(beginTime_);
    l->addWidget(new QLabel(QStringLiteral("至"), this));
    l->addWidget(endDate_);
    l->addWidget(endTime_);
    // currentTextChanged also fires for text typed into an editable drop-down and when the choice
    // goes back to empty; the empty text gives the 今天 period.
    connect(preset_, &QComboBox::currentTextChanged, this, &PeriodSelector::presetChanged);
}

// Joins the separate date and time pickers; no check is made that begin precedes end.
QDateTime PeriodSelector::begin() const { return QDateTime(beginDate_->date(), beginTime_->time()); }

QDateTime PeriodSelector::end() const { return QDateTime(endDate_->date(), endTime_->time()); }

void PeriodSelector::setPeriod(const Period &period)
{
    beginDate_->setDate(period.begin.date());
    beginTime_->setTime(period.begin.time());
    endDate_->setDate(period.end.date());
    endTime_->setTime(period.end.time());
}

void PeriodSelector::presetChanged()
{
    // The clock is read at the moment of choice, so choosing the same preset later gives a later
    // period. The end rule is whatever setPeriodEnd last set, Now by default.
    setPeriod(presetPeriod(preset_->currentText(), QDateTime::currentDateTime(), end_));
    emit presetChosen();
}

} // namespace ui
