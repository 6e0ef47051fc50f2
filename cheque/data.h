// The cheque program's data module: the connection to banck.sqlite and the shared queries the windows use.
#pragma once
#include "platform/grid/dataset.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>

namespace cheque {

using grid::Dataset;

class TData : public QObject {
    Q_OBJECT
public:
    // Opens banck.sqlite in the program folder, creating it with its tables (readable by the user only) and a
    // first user when it is missing, then opens the nine queries. Throws db::Error.
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    static QString databasePath();
    // Name of the first user of a new file; its password is the setting ChequeAdminPassword.
    static QString firstUserName();

    // Next number of a key column: the largest stored one + 1 (1 for an empty table).
    int nextKey(const QString &table, const QString &column) const;

    QSqlDatabase ADO1;
    Dataset *ZPJE;
    Dataset *ZPYT;
    Dataset *SYDW;
    Dataset *BANCK;
    Dataset *zphm;
    Dataset *users;
    Dataset *yh;
    Dataset *addw;
    Dataset *dwh;

    // Re-reads the stored cheque numbers (the zphm query) and tells whether the number is one of them.
    bool chequeNumberStored(const QString &number);

private:
    void createTables(bool newFile);
    QString connName_;
};

extern QPointer<TData> Data;

} // namespace cheque
