/*
 * Builds the About box: an icon, the product name, version and edition labels, and a centred OK
 * button, registered as a modeless form made on first open. The constructor lays everything out
 * once. shown() then refreshes the version from the main form each time the box appears, and OK
 * closes it.
 */
#include "shell/about_box.h"
#include "common/context.h"
#include "common/forms.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The box's single instance, handed to the Window base; QPointer resets itself to null once the
// box is destroyed.
QPointer<TAboutBox> AboutBox;

TAboutBox::TAboutBox(QWidget *parent) : Window(AboutBox, parent, ui::Keys::Own)
{
    setWindowTitle(QStringLiteral("关于"));
    // On top of the others, with a dialog's border.
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(339, 222);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the label is left empty rather than given a null pixmap.
    if (!icon.isNull())
        ProgramIcon->setPixmap(icon.pixmap(48, 48));
    ProductName = new QLabel(QStringLiteral("Vexilo系列管理系统(server)"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(QStringLiteral("版本V3.0"), this);
    Version->setObjectName(QStringLiteral("Version"));
    Label_banben = new QLabel(QStringLiteral("单机版"), this);
    Label_banben->setObjectName(QStringLiteral("Label_banben"));
    OKButton = new QPushButton(QStringLiteral("确认"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addWidget(Label_banben);
    top->addLayout(texts, 1);
    l->addLayout(top);
    l->addStretch();
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(OKButton);
    b->addStretch();
    l->addLayout(b);
    ui::on(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::shown()
{
    // With no main form the label is emptied, replacing the constructor's fixed version text.
    Version->setText(Form_Main ? Form_Main->VersionText : QString());
    Label_banben->setText(QStringLiteral("单机版"));
}

void TAboutBox::OKButtonClick() { close(); }

void registerAboutBox() { forms::registerForm<TAboutBox>(false, forms::ShowMode::Modeless); }
