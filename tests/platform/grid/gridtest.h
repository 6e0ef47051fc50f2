// Shared pieces of the grid tests: a window holding a grid over an in-memory dataset, layouts in a temporary
// settings folder, and a reader for the spreadsheet records.
#pragma once
#include "platform/grid/datagrid.h"
#include "platform/grid/layout.h"
#include "platform/sys/sys.h"
#include "tests/support/support.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtEndian>
#include <cstring>

// A window like those of the programs: the layout key is its class name followed by the grid's name.
class TForm_yxprovider : public QWidget {
    Q_OBJECT
public:
    TForm_yxprovider()
    {
        resize(600, 300);
        auto *lay = new QVBoxLayout(this);
        auto *panel = new QWidget(this); // grids usually sit on a panel of the window
        panel->setObjectName("Panel1");
        auto *inner = new QVBoxLayout(panel);
        inner->setContentsMargins(0, 0, 0, 0);
        DBGridEh1 = new grid::DataGrid(panel);
        DBGridEh1->setObjectName("DBGridEh1");
        inner->addWidget(DBGridEh1);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(panel);
        ADOQuery1 = new grid::Dataset(this);
        DBGridEh1->setDataset(ADOQuery1);
    }
    grid::DataGrid *DBGridEh1;
    grid::Dataset *ADOQuery1;
};

// Layouts go to a temporary folder, never to the user's settings.
class SettingsFolder {
public:
    SettingsFolder() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path()); }
    QString path() const { return dir_.path(); }
private:
    QTemporaryDir dir_;
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm_yxprovider>();
        grid = form->DBGridEh1;
        ds = form->ADOQuery1;
    }
    // Rows of goods: code, name, amount (integer), price (money), date.
    void fillGoods()
    {
        using grid::FieldKind;
        ds->setRows({{"material_id", FieldKind::String},
                     {"material_name", FieldKind::String},
                     {"amount", FieldKind::Integer},
                     {"price", FieldKind::Currency},
                     {"input_date", FieldKind::String}},
                    {{"001", "Apple镜片", 3, 12.5, "2024-01-05"},
                     {"002", "banana镜架", 1, 30.0, "2024-02-01"},
                     {"003", "镜布", 2, 0.75, "2023-12-31"}});
    }
    QList<grid::Column> goodsColumns() const
    {
        return {{.fieldName = "material_id", .title = "商品编号", .width = 80},
                {.fieldName = "material_name", .title = "商品名称", .width = 120},
                {.fieldName = "amount", .title = "数量", .width = 60},
                {.fieldName = "price", .title = "单价", .width = 60},
                {.fieldName = "input_date", .title = "日期", .width = 90}};
    }
    QStringList column(const QString &field) const
    {
        QStringList out;
        for (int r = 0; r < ds->recordCount(); ++r)
            out << ds->displayText(r, ds->fieldIndex(field));
        return out;
    }
    SettingsFolder settings;
    ui::Script script;
    std::unique_ptr<TForm_yxprovider> form;
    grid::DataGrid *grid = nullptr;
    grid::Dataset *ds = nullptr;
};

// The cells of a worksheet record stream.
struct BiffCell {
    int type = 0; // 0x0204 text, 0x0203 number, 0x027E integer
    int row = 0, col = 0;
    QString text;
    double number = 0;
    qint32 raw = 0;
};

struct BiffSheet {
    bool valid = false; // BOF first, EOF last, every record whole
    QList<BiffCell> cells;
    const BiffCell *at(int row, int col) const
    {
        for (const auto &c : cells)
            if (c.row == row && c.col == col)
                return &c;
        return nullptr;
    }
};

inline BiffSheet readBiff(const QByteArray &bytes)
{
    BiffSheet sheet;
    auto u16 = [&](int pos) { return int(qFromLittleEndian<quint16>(bytes.constData() + pos)); };
    int pos = 0;
    bool sawBof = false, sawEof = false;
    while (pos + 4 <= bytes.size()) {
        const int type = u16(pos), len = u16(pos + 2);
        if (pos + 4 + len > bytes.size())
            return sheet;
        const int d = pos + 4;
        if (pos == 0) {
            if (type != 0x0809 || len != 8 || u16(d) != 0 || u16(d + 2) != 0x0010)
                return sheet;
            sawBof = true;
        } else if (type == 0x000A) {
            if (len != 0 || pos + 4 != bytes.size())
                return sheet;
            sawEof = true;
        } else {
            BiffCell c;
            c.type = type;
            c.row = u16(d);
            c.col = u16(d + 2);
            if (u16(d + 4) != 0)
                return sheet;
            if (type == 0x0204) {
                const int n = u16(d + 6);
                if (len != 8 + n)
                    return sheet;
                c.text = sys::fromGbk(bytes.mid(d + 8, n));
            } else if (type == 0x0203) {
                if (len != 14)
                    return sheet;
                const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + d + 6);
                std::memcpy(&c.number, &bits, 8);
            } else if (type == 0x027E) {
                if (len != 10)
                    return sheet;
                c.raw = qFromLittleEndian<qint32>(bytes.constData() + d + 6);
                c.number = double(c.raw >> 2);
            } else {
                return sheet;
            }
            sheet.cells << c;
        }
        pos += 4 + len;
    }
    sheet.valid = sawBof && sawEof && pos == bytes.size();
    return sheet;
}
