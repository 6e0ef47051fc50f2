/*
 * Stores the goods categories in material_class. New codes come from nextNumberedCode; when it
 * returns nullopt, the editor answers with limitRefusal, which allows at most 99 categories. A new
 * category is inserted through insertNewRecord. An edited one is updated together with the
 * category name copied into material_list. A delete is refused while any goods still belong to the
 * category.
 */
#include "masterdata/category_store.h"
#include "database/procedures/goods_locks.h"
#include "masterdata/codes.h"
#include "platform/db/db.h"

namespace masterdata::CategoryStore {

std::optional<QString> nextCode(const QSqlDatabase &db)
{
    return nextNumberedCode(db, QStringLiteral("material_class"), QStringLiteral("class_id"), QString(), 2, 99);
}

db::Refusal limitRefusal() { return db::Refusal{QStringLiteral("错误提示："), QStringLiteral("你最多增加99个商品小类！")}; }

// The id is trimmed before use. A new category hands insertNewRecord its exists, nextCode and
// insert hooks and the limit refusal. An existing one is updated inside writeAnswering.
SaveResult save(const QSqlDatabase &db, const QString &classId, const QString &name, const QString &note, bool isNew)
{
    const QString code = classId.trimmed();
    if (isNew) {
        NewRecord kind;
        kind.exists = [](const QSqlDatabase &d, const QString &c) {
            return anyRow(d, QStringLiteral("SELECT 1 FROM material_class WHERE class_id = ?"), {c});
        };
        kind.nextCode = [](const QSqlDatabase &d) { return nextCode(d); };
        kind.insert = [&](const QSqlDatabase &d, const QString &c) {
            db::exec(d, QStringLiteral("INSERT INTO material_class (class_id, class_name, class_note) VALUES (?, ?, ?)"),
                     {c, name, note});
        };
        kind.limitRefusal = limitRefusal();
        return insertNewRecord(db, code, kind);
    }
    return writeAnswering(db, [&]() -> SaveResult {
        const int changed =
            db::exec(db, QStringLiteral("UPDATE material_class SET class_name = ?, class_note = ? WHERE class_id = ?"),
                     {name, note, code})
                .numRowsAffected();
        // A code with no stored row gives NoRow and leaves the goods untouched.
        if (changed <= 0)
            return {SaveOutcome::NoRow, code};
        // The goods carry a copy of their category's name; it follows the rename. They are locked first, in the one
        // order of the goods locks (goods_locks.h).
        QStringList goods;
        db::Result r = db::exec(db, QStringLiteral("SELECT material_id FROM material_list WHERE class_id = ?"), {code});
        while (r.next())
            goods << r.value(0).toString();
        ledger::lockGoodsInOrder(db, goods);
        db::exec(db, QStringLiteral("UPDATE material_list SET class_name = ? WHERE class_id = ?"), {name, code});
        return {SaveOutcome::Updated, code};
    });
}

// The guard refuses while any goods row still has this class_id. Only after that check is the
// category row deleted.
bool remove(const QSqlDatabase &db, const QString &classId)
{
    const QVariantList p{classId.trimmed()};
    return deleteGuarded(
        db,
        {DeleteGuard{QStringLiteral("SELECT 1 FROM material_list WHERE class_id = ? LIMIT 1"), p,
                     db::Refusal(QStringLiteral("错误提示："), QStringLiteral("本产品类别已经包含原材料，删除失败！"))}},
        {DeleteStep{QStringLiteral("DELETE FROM material_class WHERE class_id = ?"), p}});
}

} // namespace masterdata::CategoryStore
