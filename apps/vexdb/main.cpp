// vexdb: the account-set tool (create, list, use, check, upgrade, passwd, lenses).
#include "database/accountsets/vexdb_tool.h"
#include "common/menumodel.h"
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A new account set's first administrator may use every item of the back office's menu.
    vexdb::setAdminRights(menus::allRights());
    return vexdb::run(QCoreApplication::arguments().mid(1));
}
