// The cheque program's data module: the connection to banck.sqlite and the shared queries the windows use.
#pragma once
#include "platform/grid/dataset.h"

#include <QHash>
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

    // The stored form of a user's password: the digest of its case-folded text, so the login ignores the case of
    // letters as it always has while the file keeps no password.
    static QString passwordDigest(const QString &password);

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
    // The users list writes a typed password as its digest; a character GBK cannot hold refuses the row.
    bool usersBeforePost(int row);
    QHash<int, QString> digested_; // per users record: the digest written in for the password being entered
    QString connName_;
};

extern QPointer<TData> Data;

} // namespace cheque
