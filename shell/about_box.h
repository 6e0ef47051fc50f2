// TAboutBox "关于": the program's name, its version and its edition, opened from the menu 关于.
#pragma once
#include "platform/ui/window.h"

#include <QPointer>

class QLabel;
class QPushButton;

class TAboutBox;
extern QPointer<TAboutBox> AboutBox;
class TAboutBox : public ui::Window<TAboutBox> {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QLabel *ProgramIcon;
    QLabel *ProductName;
    QLabel *Version;
    QLabel *Label_banben;
    QPushButton *OKButton;
    void shown() override;
    void OKButtonClick();
};

// Registers the About box with the form registry (modeless, made when first opened).
void registerAboutBox();
