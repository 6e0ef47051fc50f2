/*
 * Shows the login dialog and checks a user name and password against the admin table through the
 * shared data module Data. The constructor lays out the widgets, connects the two buttons and sets
 * the global admin pointer. shown() centres the window and refills the name box from Data->users.
 * BitBtn1Click runs the bound login query on Data->yh, then reopens yh on the plain user list.
 * Data must exist before the window is shown or a login is tried.
 */
#include "cheque/admin.h"

#include "cheque/data.h"
#include "platform/db/db.h"
#include "platform/sys/sys.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>

namespace cheque {

// A guarded pointer: it turns null by itself once the dialog is destroyed.
QPointer<Tadmin> admin;

Tadmin::Tadmin(QWidget *parent) : ui::DialogWindow(parent)
{
    setObjectName(QStringLiteral("admin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    auto *title = new QLabel(QStringLiteral("银行支票打印系统"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);

    name1 = new QComboBox(this);
    name1->setObjectName(QStringLiteral("name1"));
    name1->setEditable(true);
    // A typed name is used as the text for the query but is never added to the list.
    name1->setInsertPolicy(QComboBox::NoInsert);
    pass1 = new QLineEdit(this);
    pass1->setObjectName(QStringLiteral("pass1"));
    pass1->setEchoMode(QLineEdit::Password);
    BitBtn1 = new QPushButton(QStringLiteral("登录"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Auto-default is off, so Enter in a field does not press 登录 or 退出 by itself.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    auto *lay = new QGridLayout(this);
    // The picture spans rows 0 to 2 of column 0, the title spans columns 1 to 3, and the fields
    // span columns 2 and 3.
    lay->addWidget(picture, 0, 0, 3, 1);
    lay->addWidget(title, 0, 1, 1, 3);
    lay->addWidget(new QLabel(QStringLiteral("用户名"), this), 1, 1);
    lay->addWidget(name1, 1, 2, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("口  令"), this), 2, 1);
    lay->addWidget(pass1, 2, 2, 1, 2);
    lay->addWidget(BitBtn1, 3, 2);
    lay->addWidget(BitBtn2, 3, 3);
    setTabOrder(name1, pass1);
    setTabOrder(pass1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    ui::on(BitBtn1, &QPushButton::clicked, this, &Tadmin::BitBtn1Click);
    ui::on(BitBtn2, &QPushButton::clicked, this, &Tadmin::BitBtn2Click);
    admin = this;
}

void Tadmin::shown()
{
    // Centres the window in the screen's free area: for an area of 1920×1040 at (0,0) and a
    // 400×200 window, (959,519) − (199,99) puts the top-left at (760,420).
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Cleared first, so showing the window again does not list each name twice.
    name1->clear();
    Dataset *users = Data->users;
    for (int r = 0; r < users->recordCount(); ++r)
        name1->addItem(users->value(r, QStringLiteral("user_name")).toString());
    name1->setCurrentIndex(-1);
    name1->setEditText(QString());
    name1->setFocus();
}

void Tadmin::BitBtn1Click()
{
    ++attempts_;
    // The typed name and password are bound values, never part of the statement. Both compare without regard
    // to the case of letters (the file keeps the digest of the case-folded password), so a password typed with
    // Caps Lock on still logs in.
    Data->yh->open(Data->ADO1, QStringLiteral("select * from admin where user_name = ? COLLATE NOCASE and password = ?"),
                   {name1->currentText(), TData::passwordDigest(pass1->text())});
    // A character GBK cannot hold would digest as "?" and match another password.
    const bool encodable = sys::gbkEncodable(pass1->text());
    // Empty when no row matched or when the password holds a character GBK cannot encode; either
    // one counts as a failure below.
    const QString found = Data->yh->isEmpty() || !encodable ? QString()
                                                            : Data->yh->value(QStringLiteral("user_name")).toString();
    Data->yh->open(Data->ADO1, QStringLiteral("select * from admin")); // the typed password is not kept
    if (!found.isEmpty()) {
        userName_ = found;
        accept();
        return;
    }
    // After failures on clicks 1 and 2 the message is shown; the third failure closes the window
    // without it, and terminated() is then true.
    if (attempts_ >= 3) {
        reject();
        return;
    }
    ui::info(QStringLiteral("登录提示"), QStringLiteral("口令有误，请重新输入"));
    name1->setFocus();
    // The name keeps its text; only the password is cleared for the next try.
    pass1->clear();
}

void Tadmin::BitBtn2Click()
{
    reject();
}

} // namespace cheque
