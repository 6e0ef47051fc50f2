/*
 * Storeroom settings window: a tree of store types with their rooms, boxes for code, name, type
 * and manager, and add, save and delete buttons whose states MasterEditor sets. Choosing a room
 * loads it with its stamp. Save and delete go through RoomStore; on success they clear the boxes,
 * emit recordsChanged and rebuild the tree and combo through shown(). The code box is disabled
 * while a new or loaded room is shown, so its code cannot be edited.
 */
#include "masterdata/rooms.h"
#include "masterdata/combo_fills.h"
#include "masterdata/room_store.h"
#include "masterdata/logging.h"
#include "platform/db/db.h"
#include "common/context.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

using namespace masterdata;

QPointer<TForm_storeroom1> Form_storeroom1;

namespace {
using ui::kInfo;
}

TForm_storeroom1::TForm_storeroom1(QWidget *parent) : Window(Form_storeroom1, parent)
{
    setupUi(this);
    setFixedSize(size());

    editor_ = new MasterEditor(this, TreeView1, BitBtn_add, BitBtn_save, BitBtn_del);
    editor_->addBoxes({Edit_kfbm, Edit_kfmc, ComboBox_kflx, Edit_fzr});
    // The reload hook rebuilds the window and unlocks the code box that add or a chosen room had
    // disabled.
    editor_->setReload([this] {
        shown();
        Edit_kfbm->setEnabled(true);
    });
    connect(editor_, &MasterEditor::itemChosen, this, &TForm_storeroom1::RoomChosen);
    connect(editor_, &MasterEditor::emptyTreeClicked, this, [] { ui::plain(QStringLiteral("请先费用分类信息")); });
    ui::on(BitBtn_add, &QPushButton::clicked, this, &TForm_storeroom1::BitBtn_addClick);
    ui::on(BitBtn_save, &QPushButton::clicked, this, &TForm_storeroom1::BitBtn_saveClick);
    ui::on(BitBtn_del, &QPushButton::clicked, this, &TForm_storeroom1::BitBtn_delClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_storeroom1::shown()
{
    QList<TreeGroup> groups;
    QStringList types;
    for (const RoomTypeNode &t : RoomStore::typeTree(DM->ADOConnection)) {
        // Each type is shown as "id|name"; for example, type 01 named Main gives "01|Main". The
        // same form fills the combo and is what RoomChosen writes, so a loaded room's type reads
        // like a listed entry.
        const QString text = t.typeId + QLatin1Char('|') + t.typeName;
        types << text;
        groups << TreeGroup{t.typeId, text, t.rooms};
    }
    editor_->setTree(groups, true);
    fillCombo(ComboBox_kflx, types);
    // The combo starts with empty edit text, so save refuses until a type is picked or typed.
    ComboBox_kflx->setEditText(QString());
    for (QWidget *w : QList<QWidget *>{Edit_kfmc, Edit_fzr})
        ui::applyInputMethod(w, Form_Main->ImeIndex);
    editor_->setNew(false);
    editor_->setButtons(MasterEditor::On, MasterEditor::Off, MasterEditor::Off);
}

void TForm_storeroom1::BitBtn_addClick()
{
    // The code is only proposed here. Once all 99 codes are used, the refusal is shown and the
    // boxes stay as they were.
    const auto code = RoomStore::nextCode(DM->ADOConnection);
    if (!code)
        return refuse(RoomStore::limitRefusal());
    Edit_kfbm->setText(*code);
    Edit_kfbm->setEnabled(false);
    Edit_kfmc->setFocus();
    editor_->setNew(true);
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::Unchanged);
}

void TForm_storeroom1::BitBtn_saveClick()
{
    if (!editor_->readIfDue())
        return;
    if (Edit_kfmc->text().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("库房名称不能为空,请重新输入"));
        Edit_kfmc->setFocus();
        return;
    }
    if (ComboBox_kflx->currentText().trimmed().isEmpty()) {
        ui::info(kInfo, QStringLiteral("库房类型不能为空,请重新输入"));
        ComboBox_kflx->setFocus();
        return;
    }
    // typeName stays empty because the save does not write it. The stamp is the one RoomChosen
    // kept, and it matters only when an existing room is updated.
    const Room room{Edit_kfbm->text().trimmed(), Edit_kfmc->text().trimmed(),
                    entryCode(ComboBox_kflx->currentText()), QString(), Edit_fzr->text().trimmed(),
                    editor_->stamp()};
    editor_->save([&] { return RoomStore::save(DM->ADOConnection, room, editor_->isNew()); },
                  {.failed = QStringLiteral("保存失败"), .saved = QStringLiteral("保存成功")},
                  [this](const SaveResult &) {
                      BitBtn_add->setFocus();
                      editor_->clearBoxes();
                      emit recordsChanged();
                      shown();
                  });
}

void TForm_storeroom1::BitBtn_delClick()
{
    if (!editor_->readIfDue() || !ui::ask(ui::kInfo, QStringLiteral("确定要删除本条记录吗？")))
        return;
    // Four failure messages, one per DeleteStepError step: 0 for the room, 1 for the stock rows, 2
    // for the product rows, 3 for the commit.
    editor_->remove([this] { return RoomStore::remove(DM->ADOConnection, Edit_kfbm->text()); },
                    {QStringLiteral("事件执行失败"), QStringLiteral("事件执行失败1"), QStringLiteral("事件执行失败2"),
                     QStringLiteral("事件提交失败")},
                    {.failed = QString(), .saved = QStringLiteral("删除成功！")}, [this] {
                        editor_->clearBoxes();
                        Edit_kfbm->setEnabled(true);
                        Edit_kfbm->setFocus();
                        emit recordsChanged();
                        shown();
                    });
}

void TForm_storeroom1::RoomChosen(const QString &code)
{
    const auto room = RoomStore::load(DM->ADOConnection, code);
    if (!room)
        return;
    Edit_kfbm->setText(room->code);
    Edit_kfmc->setText(room->name);
    Edit_fzr->setText(room->manager);
    // The type text is rebuilt in the same "id|name" form as the combo entries.
    ComboBox_kflx->setEditText(room->typeId + QLatin1Char('|') + room->typeName);
    Edit_kfbm->setEnabled(false);
    editor_->setNew(false);
    // The stamp kept here lets a later save be refused if another workstation changed the room
    // after this load.
    editor_->setStamp(room->stamp);
    // A loaded room can be saved or deleted, but add is off until the boxes are cleared.
    editor_->setButtons(MasterEditor::Off, MasterEditor::On, MasterEditor::On);
}
