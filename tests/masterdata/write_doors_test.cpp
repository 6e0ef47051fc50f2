// Every master-data window's save, opened from its menu entry, under each way a COMMIT goes wrong: what the user is
// told, what is stored, and that saving once more never stores the record twice.
#include "common/forms.h"
#include "common/menumodel.h"
#include "tests/masterdata/masterdata_fixture.h"
#include "tests/support/commit_faults.h"

#include <QDialog>
#include <QPushButton>
#include <functional>

using vextest::choose;
using vextest::click;
using vextest::type;

namespace {

// One write door: the menu entry that opens its window, the rows it needs, how the user enters a record, the table and
// event the write stores, and what counts the stored record.
struct Door {
    const char *name;
    const char *menuItem;
    std::function<void(MasterTest &)> given;
    std::function<void(QDialog *)> enter;
    const char *saveButton;
    const char *table;
    const char *event;
    const char *stored;
};

// Saves again what the window shows (the entry the user typed stays after a refused save; a window that could not
// tell whether it saved has cleared it, so nothing is saved twice).
void saveAgain(QDialog *w, const char *button)
{
    auto *b = vextest::find<QPushButton>(w, QString::fromLatin1(button));
    if (b && b->isEnabled())
        click(b);
}

class MasterWriteDoors : public MasterWindowTest {
protected:
    void runInWindow(const char *menuItem, const std::function<void(QDialog *)> &drive)
    {
        const menus::Item *item = menus::find(QString::fromLatin1(menuItem));
        ASSERT_NE(item, nullptr) << menuItem;
        script().modal([&](QDialog *dlg) { drive(dlg); });
        forms::open(item->formClass, nullptr, forms::ShowMode::Modal);
    }
    int stored(const char *sql) { return value(QString::fromUtf8(sql)).toInt(); }
};

const Door kDoors[] = {
    {"goods catalogue", "N11", [](MasterTest &) {},
     [](QDialog *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_yclmc"), QStringLiteral("树脂镜片"));
         choose(w, QStringLiteral("ComboBox_sslx"), QStringLiteral("01|镜片"));
         type(w, QStringLiteral("Edit_dw"), QStringLiteral("副"));
         type(w, QStringLiteral("Edit_jj"), QStringLiteral("12.5"));
     },
     "BitBtn_save", "material_list", "INSERT", "SELECT COUNT(*) FROM material_list WHERE material_name = '树脂镜片'"},
    {"rooms", "N15", [](MasterTest &) {},
     [](QDialog *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_kfmc"), QStringLiteral("东店仓"));
         choose(w, QStringLiteral("ComboBox_kflx"), QStringLiteral("01|门店"));
     },
     "BitBtn_save", "storeroom", "INSERT", "SELECT COUNT(*) FROM storeroom WHERE room_name = '东店仓'"},
    {"customers", "N9", [](MasterTest &) {},
     [](QDialog *w) {
         click(w, QStringLiteral("BitBtn_add"));
         type(w, QStringLiteral("Edit_xssmc"), QStringLiteral("王先生"));
     },
     "BitBtn_save", "provider", "INSERT", "SELECT COUNT(*) FROM provider WHERE provider_name = '王先生'"},
};

} // namespace

TEST_F(MasterWriteDoors, EachSaveUnderEachCommitFault)
{
    if (!value("SELECT COUNT(*) FROM storetype WHERE lxbh = '01'").toInt())
        db::exec(db(), "INSERT INTO storetype (lxbh, lxmc) VALUES ('01', '门店')");
    for (const Door &door : kDoors) {
        door.given(*this);
        for (vextest::CommitFault fault : vextest::commitFaults()) {
            SCOPED_TRACE(std::string(door.name) + ", " + vextest::faultName(fault));
            db::exec(db(), QString::fromUtf8(door.stored).replace(QStringLiteral("SELECT COUNT(*)"),
                                                                  QStringLiteral("DELETE")));
            vextest::FaultyOffice office(*set_);
            script().clear();
            runInWindow(door.menuItem, [&](QDialog *w) {
                door.enter(w);
                office.arm(fault, QString::fromLatin1(door.table), QString::fromLatin1(door.event));
                click(w, QString::fromLatin1(door.saveButton));
                EXPECT_TRUE(office.struck());
                EXPECT_EQ(vextest::toldAs(script().texts()), vextest::toldFor(fault)) << recorded().toStdString();
                EXPECT_EQ(stored(door.stored), vextest::storedAfter(fault) ? 1 : 0);

                office.disarm();
                script().clear();
                saveAgain(w, door.saveButton);
                EXPECT_EQ(stored(door.stored), 1) << recorded().toStdString();
                w->reject();
            });
        }
    }
}
