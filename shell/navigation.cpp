/*
 * Builds the navigation window: a banner with two links, a column of four section buttons, and
 * four stacked section panels. Each panel is a drawn workflow picture, with transparent buttons
 * and text links placed over its steps. The entries table drives this: each row gives a component
 * name, its section, button or link, caption, rectangle, the main-menu item it opens and the
 * handler name it runs. Each generated handler calls entry(), which finds its row, asks the
 * frame's MenuItemAllowed and then calls MenuItemClick. ShowSection shows one panel at a time and
 * marks the chosen section button.
 */
#include "shell/navigation.h"
#include "common/forms.h"
#include "common/context.h"
#include "shell/pictures.h"

#include <QCloseEvent>
#include <QHash>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QToolButton>

// A QPointer, so copies held elsewhere read null once the window is freed.
QPointer<TForm_daohang> Form_daohang;

// A label that acts as a link: it shows a pointing cursor and underlined blue text, unless a
// caller replaces the style sheet, as the banner links do.
TNavLabel::TNavLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
}

void TNavLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // clicked fires only when the left button is released inside the label, so pressing and then
    // dragging out cancels the click, as on a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

// The window is 767 by 450 pixels. The banner takes the top 81 pixels and the section column the
// left 141, which leaves each section panel 626 by 369 (767 − 141, 450 − 81).
constexpr int kWidth = 767, kHeight = 450, kTop = 81, kLeft = 141;
constexpr int kSectionW = kWidth - kLeft, kSectionH = kHeight - kTop;

// The values 0 to 3 also serve as panel indexes in the constructor's loop, so their order must
// match the panel, image and name arrays there.
enum Section { Purchase, Sales, Warehouse, System };

// What an entry does: open a main-menu item, show the "not yet" message, or nothing.
struct Entry {
    const char *component;
    Section section;
    bool button;         // a flat button over the picture (else a text link)
    const char *caption; // the step's caption in the picture, or the link's text
    QRect rect;
    const char *target;  // main-menu item; "" nothing
    // When handler differs from component, the row borrows another component's action: Label1 runs
    // SpeedButton14Click, which finds SpeedButton14's row and opens N68.
    const char *handler; // the component whose handler it runs
};

// box is a 110 × 44 step; below is a 110 × 18 caption 4 pixels under a box with the same x and y
// (48 = 44 + 4); link is the right-hand column, with row r at y = 50 + 28r, so row 3 is at y 134.
QRect box(int x, int y) { return QRect(x, y, 110, 44); }
QRect below(int x, int y) { return QRect(x, y + 48, 110, 18); }
QRect link(int row) { return QRect(470, 50 + row * 28, 150, 20); }

const QList<Entry> &entries()
{
    // Built on the first call. Within a section, the order of the button rows is the index that
    // look()'s arrows count by, so reordering buttons changes which steps the arrows join.
    static const QList<Entry> list = {
        // Purchase.
        {"SpeedButton14", Purchase, true, "供应商", box(20, 60), "N68", "SpeedButton14"},
        {"Label1", Purchase, false, "新增供应商", below(20, 60), "N68", "SpeedButton14"},
        {"SpeedButton15", Purchase, true, "商品类别", box(20, 150), "N32", "SpeedButton15"},
        {"SpeedButton16", Purchase, true, "商品目录", box(20, 240), "N11", "SpeedButton16"},
        {"Label2", Purchase, false, "新增货品", below(20, 240), "N11", "SpeedButton16"},
        {"SpeedButton12", Purchase, true, "商品采购入库", box(180, 150), "N10", "SpeedButton12"},
        {"SpeedButton13", Purchase, true, "采购商品退货", box(330, 150), "N19", "SpeedButton13"},
        {"Label5", Purchase, false, "新增员工", below(180, 240), "N35", "Label5"},
        {"Label3", Purchase, false, "商品采购汇总表", link(0), "N1111", "Label3"},
        {"Label4", Purchase, false, "商品采购明细表", link(1), "N52", "Label4"},
        {"Label7", Purchase, false, "供应商供货汇总表", link(2), "N56", "Label7"},
        {"Label8", Purchase, false, "供应商供货明细表", link(3), "N64", "Label8"},
        {"Label9", Purchase, false, "采购年报表", link(4), "N65", "Label9"},
        {"Label6", Purchase, false, "业务查找", link(6), "", "Label6"},
        {"Label44", Purchase, false, "厂家直发订货", link(7), "N92", "Label44"},
        {"Label45", Purchase, false, "厂家直发入库", link(8), "N93", "Label45"},
        {"Label46", Purchase, false, "产品退货出库", link(9), "N95", "Label46"},
        {"Label47", Purchase, false, "内部进货申请单", link(10), "N111", "Label47"},
        // Sales.
        {"SpeedButton8", Sales, true, "顾客信息", box(20, 60), "N9", "SpeedButton8"},
        {"Label10", Sales, false, "新增客户", below(20, 60), "N9", "SpeedButton8"},
        {"SpeedButton9", Sales, true, "商品类别", box(20, 150), "N32", "SpeedButton9"},
        {"SpeedButton10", Sales, true, "商品目录", box(20, 240), "N11", "SpeedButton10"},
        {"Label11", Sales, false, "新增商品", below(20, 240), "N11", "SpeedButton10"},
        {"SpeedButton5", Sales, true, "商品零售出库", box(180, 105), "N43", "SpeedButton5"},
        {"SpeedButton7", Sales, true, "商品批发出库", box(180, 195), "N18", "SpeedButton7"},
        {"SpeedButton11", Sales, true, "商品销售退货", box(330, 150), "N39", "SpeedButton11"},
        {"Label12", Sales, false, "新增仓库", below(180, 240), "N15", "Label12"},
        {"SpeedButton6", Sales, true, "业务查找", box(330, 250), "", "SpeedButton6"},
        {"Label13", Sales, false, "业务查找", below(330, 250), "", "SpeedButton6"},
        {"Label14", Sales, false, "客户销售汇总表", link(0), "N70", "Label14"},
        {"Label15", Sales, false, "客户销售明细表", link(1), "N71", "Label15"},
        {"Label16", Sales, false, "商品销售汇总表", link(2), "N72", "Label16"},
        {"Label17", Sales, false, "商品销售明细表", link(3), "N74", "Label17"},
        {"Label18", Sales, false, "业务员销售汇总表", link(4), "N75", "Label18"},
        {"Label19", Sales, false, "业务员销售明细表", link(5), "N76", "Label19"},
        {"Label20", Sales, false, "销售毛利汇总表", link(6), "N77", "Label20"},
        {"Label21", Sales, false, "销售毛利明细表", link(7), "N78", "Label21"},
        {"Label22", Sales, false, "销售按单毛利计算", link(8), "N79", "Label22"},
        {"Label23", Sales, false, "业务员业绩统计", link(9), "N80", "Label23"},
        // Warehouse.
        {"SpeedButton32", Warehouse, true, "库房设置", box(20, 60), "N15", "SpeedButton32"},
        {"Label24", Warehouse, false, "新增仓库", below(20, 60), "N15", "SpeedButton32"},
        {"SpeedButton33", Warehouse, true, "商品类别", box(20, 150), "N32", "SpeedButton33"},
        {"SpeedButton34", Warehouse, true, "商品目录", box(20, 240), "N11", "SpeedButton34"},
        {"Label25", Warehouse, false, "新增商品", below(20, 240), "N11", "SpeedButton34"},
        {"Label26", Warehouse, false, "新增员工", QRect(20, 320, 110, 18), "N35", "Label26"},
        {"SpeedButton26", Warehouse, true, "内部领用处理", box(165, 40), "N29", "SpeedButton26"},
        {"SpeedButton30", Warehouse, true, "内部退料处理", box(165, 110), "N90", "SpeedButton30"},
        {"SpeedButton31", Warehouse, true, "商品盘点处理", box(165, 180), "N24", "SpeedButton31"},
        {"SpeedButton28", Warehouse, true, "商品调价处理", box(165, 250), "N55", "SpeedButton28"},
        {"SpeedButton27", Warehouse, true, "商品调拨单", box(320, 75), "N42", "SpeedButton27"},
        {"SpeedButton29", Warehouse, true, "产品进仓处理", box(320, 165), "N30", "SpeedButton29"},
        {"SpeedButton35", Warehouse, true, "业务查找", box(320, 255), "", "SpeedButton35"},
        {"Label27", Warehouse, false, "业务查找", below(320, 255), "", "SpeedButton35"},
        {"Label28", Warehouse, false, "仓库开单汇总表", link(0), "N81", "Label28"},
        {"Label29", Warehouse, false, "仓库开单明细表", link(1), "N82", "Label29"},
        {"Label30", Warehouse, false, "货品货位表", link(2), "N83", "Label30"},
        {"Label31", Warehouse, false, "库存报警明细表", link(3), "N84", "Label31"},
        {"Label32", Warehouse, false, "账面库存汇总表", link(4), "N85", "Label32"},
        {"Label33", Warehouse, false, "账面库存明细表", link(5), "N86", "Label33"},
        {"Label34", Warehouse, false, "账面库存数量汇总表", link(6), "N87", "Label34"},
        {"Label35", Warehouse, false, "账面库存数量明细表", link(7), "N88", "Label35"},
        {"Label36", Warehouse, false, "分仓库存报表", link(8), "", "SpeedButton35"},
        {"Label48", Warehouse, false, "调拨出库单", link(9), "N106", "Label48"},
        {"Label49", Warehouse, false, "调拨入库单", link(10), "N107", "Label49"},
        // System.
        {"SpeedButton17", System, true, "系统数据备份", box(20, 60), "N37", "SpeedButton17"},
        {"SpeedButton18", System, true, "系统数据恢复", box(20, 150), "N38", "SpeedButton18"},
        {"SpeedButton21", System, true, "系统维护", box(20, 240), "", "SpeedButton21"},
        {"SpeedButton22", System, true, "用户及权限", box(180, 60), "N40", "SpeedButton22"},
        {"SpeedButton19", System, true, "修改密码", box(180, 150), "N67", "SpeedButton19"},
        {"SpeedButton20", System, true, "登录日志管理", box(180, 240), "N23", "SpeedButton20"},
        {"Label40", System, false, "新增员工", below(180, 240), "N35", "Label40"},
        {"SpeedButton23", System, true, "供货商信息", box(330, 60), "N68", "SpeedButton23"},
        {"Label37", System, false, "新增供应商", below(330, 60), "N68", "SpeedButton23"},
        {"SpeedButton24", System, true, "顾客信息", box(330, 150), "N9", "SpeedButton24"},
        {"Label38", System, false, "新增客户", below(330, 150), "N9", "SpeedButton24"},
        {"SpeedButton25", System, true, "商品目录", box(330, 240), "N11", "SpeedButton25"},
        {"Label39", System, false, "新增商品", below(330, 240), "N11", "SpeedButton25"},
    };
    return list;
}

// A linear search that returns the first match, so component names must be unique across all
// sections.
const Entry *findEntry(const QString &component)
{
    for (const Entry &e : entries())
        if (QLatin1String(e.component) == component)
            return &e;
    return nullptr;
}

struct SectionLook {
    const char *title;
    QColor colour;
    QList<pictures::Arrow> arrows; // by index among the section's buttons, in table order
};

SectionLook look(Section s)
{
    switch (s) {
    // Each arrow joins two indexes among the section's button rows: here {0, 3} joins
    // SpeedButton14 (index 0) to SpeedButton12 (index 3).
    case Purchase:
        // 供应商, 类别, 目录, 入库, 退货
        return {"采购管理流程", QColor(52, 120, 196), {{0, 3}, {1, 2}, {2, 3}, {3, 4}}};
    case Sales:
        // 顾客, 类别, 目录, 零售, 批发, 退货, 查找
        return {"销售管理流程", QColor(46, 150, 100), {{0, 3}, {0, 4}, {1, 2}, {2, 3}, {2, 4}, {3, 5}}};
    case Warehouse:
        // 库房, 类别, 目录, 领用, 退料, 盘点, 调价, 调拨, 进仓, 查找
        return {"仓库管理流程", QColor(190, 120, 40), {{0, 3}, {1, 2}, {2, 5}, {3, 4}, {0, 7}, {5, 8}}};
    case System:
        // 备份, 恢复, 维护, 权限, 密码, 日志, 供货商, 顾客, 商品
        return {"系统管理", QColor(120, 90, 170), {{0, 1}, {3, 4}, {4, 5}}};
    }
    // Reached only for a value outside the enum; it gives no title, a default colour and no
    // arrows.
    return {};
}

// Section buttons leave a 10-pixel margin on each side of the column (141 − 20 = 121 wide) and are
// 40 high; the constructor places them 50 apart, starting at y 30.
QToolButton *sectionButton(QWidget *parent, const char *name, const QString &text, int y)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setGeometry(10, y, kLeft - 20, 40);
    return b;
}

// Both text roles of the palette are set, so the colour applies to the button's text whichever of
// the two roles the style uses.
void setButtonLook(QToolButton *b, bool bold, const QColor &colour)
{
    QFont f = b->font();
    f.setBold(bold);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::WindowText, colour);
    b->setPalette(p);
}

} // namespace

// owner_ is kept so frame() can find the main frame and closeEvent can tell whether the owner is
// still visible.
TForm_daohang::TForm_daohang(QWidget *owner) : ui::MdiChild(owner, true), owner_(owner)
{
    setObjectName(QStringLiteral("Form_daohang"));
    setWindowTitle(QStringLiteral("业务导航"));
    setWindowIcon(pictures::toolIcon(QStringLiteral("导"), QColor(24, 86, 160)));
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    setFont(f);
    // The size is fixed because every rectangle below is absolute and nothing reflows.
    setFixedSize(kWidth, kHeight);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, kWidth, kTop);
    Image1 = new QLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, kWidth, kTop);
    Image1->setPixmap(pictures::banner(kWidth, kTop, QStringLiteral("业务导航")));
    auto *label41 = new TNavLabel(QStringLiteral("万年历"), Panel2);
    label41->setObjectName(QStringLiteral("Label41"));
    label41->setGeometry(kWidth - 150, 30, 60, 20);
    label41->setStyleSheet(QStringLiteral("color: white; text-decoration: underline;"));
    auto *label43 = new TNavLabel(QStringLiteral("系统设置"), Panel2);
    label43->setObjectName(QStringLiteral("Label43"));
    label43->setGeometry(kWidth - 80, 30, 70, 20);
    label43->setStyleSheet(QStringLiteral("color: white; text-decoration: underline;"));
    connect(label41, &TNavLabel::clicked, this, [this] { ui::guarded([this] { Label41Click(); }); });
    connect(label43, &TNavLabel::clicked, this, [this] { ui::guarded([this] { Label43Click(); }); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, kTop, kLeft, kSectionH);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, kLeft, kSectionH);
    Image2->setPixmap(pictures::sidePanel(kLeft, kSectionH));
    // Placed at y 30, 80, 130 and 180, 50 pixels apart.
    SpeedButton1 = sectionButton(Panel1, "SpeedButton1", QStringLiteral("采购管理"), 30);
    SpeedButton2 = sectionButton(Panel1, "SpeedButton2", QStringLiteral("销售管理"), 80);
    SpeedButton3 = sectionButton(Panel1, "SpeedButton3", QStringLiteral("仓库管理"), 130);
    SpeedButton4 = sectionButton(Panel1, "SpeedButton4", QStringLiteral("系统管理"), 180);
    ui::on(SpeedButton1, &QToolButton::clicked, this, &TForm_daohang::SpeedButton1Click);
    ui::on(SpeedButton2, &QToolButton::clicked, this, &TForm_daohang::SpeedButton2Click);
    ui::on(SpeedButton3, &QToolButton::clicked, this, &TForm_daohang::SpeedButton3Click);
    // SpeedButton4 has no Click member of its own; its lambda calls ShowSection directly.
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ui::guarded([this] { ShowSection(SpeedButton4); }); });
    // The purchase button keeps its design look until a section is chosen: red, not bold.
    setButtonLook(SpeedButton1, false, Qt::red);

    // These point at the member pointers, so the loop can fill Panel_cggl and the others by
    // section index s, which follows the Section enum order.
    QWidget **panels[4] = {&Panel_cggl, &Panel_xsgl, &Panel_ckgl, &Panel_xtgl};
    QLabel **images[4] = {&Image_cggl, &Image_xsgl, &Image_ckgl, &Image_xtgl};
    const char *panelNames[4] = {"Panel_cggl", "Panel_xsgl", "Panel_ckgl", "Panel_xtgl"};
    const char *imageNames[4] = {"Image_cggl", "Image_xsgl", "Image_ckgl", "Image_xtgl"};

    // Maps each name in VEX_NAV_HANDLERS to its member function, so the text in a row's handler
    // field picks the function to connect.
    QHash<QString, void (TForm_daohang::*)()> handlers;
#define VEX_NAV_HANDLER_ENTRY(n) handlers.insert(QStringLiteral(#n), &TForm_daohang::n##Click);
    VEX_NAV_HANDLERS(VEX_NAV_HANDLER_ENTRY)
#undef VEX_NAV_HANDLER_ENTRY

    for (int s = 0; s < 4; ++s) {
        QWidget *panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(panelNames[s]));
        *panels[s] = panel;
        QLabel *image = new QLabel(panel);
        image->setObjectName(QString::fromLatin1(imageNames[s]));
        *images[s] = image;

        const SectionLook lk = look(Section(s));
        QList<pictures::Step> steps;
        for (const Entry &e : entries()) {
            if (e.section != s)
                continue;
            // The function is chosen by the row's handler text, not by its component, which lets
            // several rows share one action.
            const auto handler = handlers.value(QString::fromLatin1(e.handler));
            if (e.button) {
                // Only button rows become steps of the picture, in table order, the same order
                // that look()'s arrow indexes count.
                steps << pictures::Step{e.rect, QString::fromUtf8(e.caption), lk.colour};
                auto *b = new QToolButton(panel);
                b->setObjectName(QString::fromLatin1(e.component));
                b->setAutoRaise(true);
                b->setToolTip(QString::fromUtf8(e.caption));
                b->setCursor(Qt::PointingHandCursor);
                b->setGeometry(e.rect);
                // The button is invisible over its drawn step and shows only a yellow rounded
                // frame while hovered.
                b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"
                                                "QToolButton:hover { border: 2px solid #ffd24a; border-radius: 8px; }"));
                ui::on(b, &QToolButton::clicked, this, handler);
            } else {
                auto *l = new TNavLabel(QString::fromUtf8(e.caption), panel);
                l->setObjectName(QString::fromLatin1(e.component));
                l->setGeometry(e.rect);
                // A link 110 pixels wide sits under a step box, so its text is centred beneath the
                // box; the 150-wide column links stay left-aligned.
                if (e.rect.width() == 110)
                    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                // The member pointer is captured by value and called on this window, inside
                // ui::guarded like the other handlers.
                connect(l, &TNavLabel::clicked, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
            }
        }
        // The picture is drawn after the loop, once steps holds every button row of the section.
        image->setPixmap(pictures::workflow(kSectionW, kSectionH, QString::fromUtf8(lk.title), steps, lk.arrows));
        // Kept beneath the section's buttons and links so that they, not the picture, receive the
        // clicks.
        image->lower();
    }
    // The retail sale step also answers a double click.
    if (auto *b = findChild<QToolButton *>(QStringLiteral("SpeedButton5")))
        b->installEventFilter(this);
    // Gives every panel its geometry and shows only the purchase section.
    layoutSections();
}

// Also resets visibility: after any call, only the purchase panel is shown, and ShowSection starts
// from that state before picking its own panel.
void TForm_daohang::layoutSections()
{
    for (QWidget *p : {Panel_cggl, Panel_xsgl, Panel_ckgl, Panel_xtgl})
        p->setGeometry(kLeft, kTop, kSectionW, kSectionH);
    for (QLabel *i : {Image_cggl, Image_xsgl, Image_ckgl, Image_xtgl})
        i->setGeometry(0, 0, kSectionW, kSectionH);
    Panel_cggl->setVisible(true);
    Panel_xsgl->setVisible(false);
    Panel_ckgl->setVisible(false);
    Panel_xtgl->setVisible(false);
}

// The sections are laid out at the first showing; later showings keep the layout the user left.
void TForm_daohang::shown()
{
    if (shownOnce_)
        return;
    shownOnce_ = true;
    layoutSections();
}

void TForm_daohang::closeEvent(QCloseEvent *event)
{
    // The close of an MDI child with a minimise box: it is minimised, not freed.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // The window is minimised instead only when it sits in a QMdiSubWindow and its owner still
    // exists and is visible; otherwise, for example while the owner is closing, the normal close
    // goes ahead.
    if (sub && owner_ && owner_->isVisible()) {
        event->ignore();
        sub->showMinimized();
        return;
    }
    ui::MdiChild::closeEvent(event);
}

void TForm_daohang::ShowSection(QToolButton *button)
{
    // All four buttons go back to plain black first, which also removes the red purchase look set
    // in the constructor.
    for (QToolButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4})
        setButtonLook(b, false, Qt::black);
    layoutSections();
    // A null button leaves the purchase section shown and no button marked.
    if (!button)
        return;
    setButtonLook(button, true, Qt::black);
    const QString name = button->objectName();
    // Exactly one panel stays visible when the name is one of the four section buttons.
    Panel_cggl->setVisible(name == QLatin1String("SpeedButton1"));
    Panel_xsgl->setVisible(name == QLatin1String("SpeedButton2"));
    Panel_ckgl->setVisible(name == QLatin1String("SpeedButton3"));
    Panel_xtgl->setVisible(name == QLatin1String("SpeedButton4"));
    // The chosen button ends up bold and red.
    setButtonLook(button, true, Qt::red);
}

void TForm_daohang::SpeedButton1Click() { ShowSection(SpeedButton1); }
void TForm_daohang::SpeedButton2Click() { ShowSection(SpeedButton2); }
void TForm_daohang::SpeedButton3Click() { ShowSection(SpeedButton3); }

void TForm_daohang::entry(const QString &component)
{
    // Unknown components and rows with an empty target return here without any message.
    const Entry *e = findEntry(component);
    if (!e)
        return;
    const QString target = QString::fromLatin1(e->target);
    if (target.isEmpty())
        return;
    // The entry runs its menu item only when the user may use that item (and every menu above it).
    TMainFrame *f = frame();
    // MenuItemAllowed tells the user when the item is refused; MenuItemClick then checks the right
    // again and runs the item's action.
    if (f && f->MenuItemAllowed(target))
        f->MenuItemClick(target);
}

// Defines one <name>Click for each entry of VEX_NAV_HANDLERS, each passing its own name to
// entry(); rows that share an action reach it through their handler field.
#define VEX_DEFINE_NAV(n)                                                                                              \
    void TForm_daohang::n##Click() { entry(QStringLiteral(#n)); }
VEX_NAV_HANDLERS(VEX_DEFINE_NAV)
#undef VEX_DEFINE_NAV

bool TForm_daohang::eventFilter(QObject *watched, QEvent *event)
{
    // The watched object is matched by name; the double click is consumed by returning true and
    // runs the same handler as a single click.
    if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == QLatin1String("SpeedButton5")) {
        ui::guarded([this] { SpeedButton5Click(); });
        return true;
    }
    return ui::MdiChild::eventFilter(watched, event);
}

TMainFrame *TForm_daohang::frame() const
{
    // The owner is used when it is a TMainFrame; otherwise the global MainFrame is used, which may
    // be null, so callers check the result.
    if (auto *f = dynamic_cast<TMainFrame *>(owner_.data()))
        return f;
    return MainFrame;
}

void TForm_daohang::Label41Click()
{
    // Goes through the frame, so this link does the same as the main window's tb7 tool button.
    if (TMainFrame *f = frame())
        f->ShowCalendarPage();
}

void TForm_daohang::Label43Click()
{
    TMainFrame *f = frame();
    // Uses N17's right, as the main window's ToolButton3Click does, but opens TForm_info modally
    // itself instead of running the menu item.
    if (f && f->MenuItemAllowed(QStringLiteral("N17")))
        forms::open(QStringLiteral("TForm_info"), this, forms::ShowMode::Modal);
}
