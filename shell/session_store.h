// What the login and the main window read of the account set and of the workstation's settings file: the users who
// may sign in to the back office, the operator a password names, the company record, the workstation's display
// options, the menu items granted to a user and the company's web addresses. Every value is bound.
#pragma once
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace session {

// The back office's users: those of the head company ("admin") and of no company, each once, sorted without case.
// (A room's users sign in at its tills.)
QStringList officeUsers(const QSqlDatabase &db);

// The back office's operator whose password digest is `digest`: the head company's row before the one of no
// company; nullopt when the user id or the digest does not match.
struct Operator {
    QString id, name, company; // company: "admin" for the head company's operators
};
std::optional<Operator> officeOperator(const QSqlDatabase &db, const QString &userId, const QString &digest);

// The company record (the first row of factory_info); nullopt when the set has none.
struct Company {
    QString id, name, year, supportQQ, address, tel, post;
    QString detailGridFlag; // showmxgridflag
};
std::optional<Company> companyRecord(const QSqlDatabase &db);
// The company's unit number alone (the empty text when it has none, records::companyNumber); nullopt when the set
// has no company record.
std::optional<QString> companyId(const QSqlDatabase &db);

// The web addresses of the company record the tool bar opens.
enum class CompanyLink { OfficeSoftware, Consumables, PosDevices };
// The address, trimmed; "" when the set names none.
QString companyLink(const QSqlDatabase &db, CompanyLink link);

// The workstation's display options (jxc_jbxx row 1 of its settings file); nullopt when no input method has been
// chosen, for then none of them applies.
struct DisplayOptions {
    QString inputMethod, menuFlag, toolbarFlag;
};
std::optional<DisplayOptions> displayOptions(const QSqlDatabase &local);

// The menu items (sys_roleconfig.menuid) of one main menu granted to a user.
QSet<QString> grantedMenuItems(const QSqlDatabase &db, const QString &mainMenuId, const QString &userId);

} // namespace session
