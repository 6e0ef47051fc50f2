// vexdb: the account-set tool (create, list, use, check, upgrade, passwd, lenses).
#include "database/accountsets/vexdb_tool.h"
#include "common/menumodel.h"
#include "platform/sys/logging.h"
#include <QCoreApplication>

int main(int argc, char **argv)
{
    sys::holdLogUntilInstalled(); // the application object's own messages go to the log too
    QCoreApplication app(argc, argv);
    // The terminal shows what each command did, in the user's words; the database layer's own lines (the driver's
    // text, the server's warnings) go to log/vexdb.log.
    sys::installLogFile();
    // A new account set's first administrator may use every item of the back office's menu.
    vexdb::setAdminRights(menus::allRights());
    return vexdb::run(QCoreApplication::arguments().mid(1));
}
