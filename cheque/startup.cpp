#include "cheque/startup.h"

#include "cheque/admin.h"
#include "cheque/data.h"
#include "cheque/form_main.h"
#include "cheque/masters.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

namespace cheque {

void destroyChequeWindows()
{
    delete Form_dwshow.data();
    delete Form_dwadd.data();
    delete admin.data();
    delete Form6.data();
    delete Form5.data();
    delete Form_dwxx.data();
    delete Form3.data();
    delete Data.data();
    delete Form_main.data();
}

void createChequeWindows()
{
    destroyChequeWindows();
    new TForm_main;
    try {
        new TData;
    } catch (...) {
        delete Form_main.data();
        throw;
    }
    // The lists are owned by the register window, so they go when it goes.
    new TForm3(Form_main);
    new TForm_dwxx(Form_main);
    new TForm5(Form_main);
    new TForm6(Form_main);
    new Tadmin;
    new TForm_dwadd(Form_main);
    new TForm_dwshow(Form_main);
}

int runChequeProgram(QApplication &app)
{
    app.setApplicationName(QStringLiteral("支票打印"));
    ui::setProgramTitle(QStringLiteral("支票打印"));
    try {
        createChequeWindows();
    } catch (const db::Error &e) {
        ui::error(e.text());
        return 1;
    }
    // The login decides whether the program runs at all: any way of leaving it other than a successful login ends
    // the program.
    const int result = ui::showModal(admin);
    const QString user = admin->userName();
    delete admin.data();
    if (result != QDialog::Accepted) {
        destroyChequeWindows();
        return 0;
    }
    Form_main->setUserName(user);
    Form_main->show();
    const int code = app.exec();
    destroyChequeWindows();
    return code;
}

} // namespace cheque
