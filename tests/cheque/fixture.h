// A cheque program of its own per test: a program folder (VEX_HOME) with a fresh banck.sqlite and the shipped
// cheque templates, every window created as at start-up, and a message script.
#pragma once
#include "cheque/admin.h"
#include "cheque/data.h"
#include "cheque/form_main.h"
#include "cheque/masters.h"
#include "cheque/startup.h"
#include "platform/db/db.h"
#include "tests/support/source_folder.h"
#include "tests/support/support.h"
#include "tests/support/seeding.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace chequetest {

inline QString sourceDir()
{
    return vextest::sourceFolder();
}

// Copies the shipped templates into the program folder.
inline void copyTemplates(const QString &programFolder)
{
    QDir().mkpath(programFolder + QStringLiteral("/printtable"));
    const QDir src(sourceDir() + QStringLiteral("/printtable"));
    for (const QString &f : src.entryList({QStringLiteral("*.frf")}, QDir::Files))
        QFile::copy(src.filePath(f), programFolder + QStringLiteral("/printtable/") + f);
}

using vextest::type;

class ChequeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::make_unique<vextest::ProgramFolder>();
        copyTemplates(folder_->path());
        script_ = std::make_unique<ui::Script>();
        cheque::createChequeWindows();
    }
    void TearDown() override
    {
        cheque::destroyChequeWindows();
        script_.reset();
        folder_.reset();
    }
    QSqlDatabase db() const { return cheque::Data->ADO1; }
    ui::Script &script() { return *script_; }
    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        return vextest::count(db(), table, where, params);
    }
    // Rows straight into the file, as an earlier session would have left them.
    void addBank(const QString &name, const QString &account, const QString &kind, int number)
    {
        vextest::seed(db(), QStringLiteral("INSERT INTO bank (bank_name, bank_zh, bank_dh, bank_mb) VALUES (?, ?, ?, ?)"),
                      {name, account, number, kind});
    }
    void addPurpose(const QString &name, int number)
    {
        vextest::seed(db(), QStringLiteral("INSERT INTO yt (ytmc, ytdh) VALUES (?, ?)"), {name, number});
    }
    void addPayee(const QString &name, int number)
    {
        vextest::seed(db(), QStringLiteral("INSERT INTO skdw (dw_dh, skdw, dwjm) VALUES (?, ?, ?)"), {number, name, QString()});
    }
    // The usual master data, then every window created again so the queries read it.
    void standardLists()
    {
        addBank(QStringLiteral("工行中山路支行"), QStringLiteral("1001-2002"), QStringLiteral("工商银行"), 1);
        addBank(QStringLiteral("建行解放路支行"), QStringLiteral("3003-4004"), QStringLiteral("建设银行"), 2);
        addBank(QStringLiteral("农行城东支行"), QStringLiteral("5005"), QStringLiteral("农业银行"), 3);
        addBank(QStringLiteral("信用社"), QStringLiteral("6006"), QStringLiteral("信用联社"), 4);
        addBank(QStringLiteral("招行"), QStringLiteral("7007"), QStringLiteral("其他"), 5);
        addPurpose(QStringLiteral("货款"), 1);
        addPurpose(QStringLiteral("差旅费"), 2);
        addPayee(QStringLiteral("明光眼镜厂"), 1);
        addPayee(QStringLiteral("北京ABC有限公司"), 2);
        cheque::createChequeWindows();
    }
    cheque::TForm_main *showMain()
    {
        cheque::Form_main->show();
        return cheque::Form_main;
    }

    std::unique_ptr<vextest::ProgramFolder> folder_;
    std::unique_ptr<ui::Script> script_;
};

} // namespace chequetest
