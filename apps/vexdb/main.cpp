// vexdb: the account-set tool (create, list, use, check).
#include "database/accountsets/vexdb_tool.h"
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return vexdb::run(QCoreApplication::arguments().mid(1));
}
