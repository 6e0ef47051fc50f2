// The departments (gz_bumen) and employees (gz_zgjbxxb) as the staff windows read and write them.
#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace admin {

struct CodeName {
    QString code;
    QString name;
};

// One employee's record; codes and texts trimmed. workYears is null when none is stored.
struct Employee {
    QString number, name, sex, idCard, birth, deptCode, deptName, post;
    QVariant workYears;
    QString tel;
};

// Every write here is one db::Write with its checks inside: it returns when saved, and throws a db::Refusal or a
// db::Error with nothing saved or, when the commit's answer was lost, an Error of kind CommitUnknown.
//
// Adds a department; a code that exists already is refused (db::Refusal, the code box to correct) with nothing
// written. The look-up and the insert are one transaction, so no other workstation slips the same code in between.
void addDepartment(const QSqlDatabase &db, const QString &code, const QString &name, const QString &note);
void updateDepartment(const QSqlDatabase &db, const QString &code, const QString &name, const QString &note);
void deleteDepartment(const QSqlDatabase &db, const QString &code);
// Every department by code.
QList<CodeName> departments(const QSqlDatabase &db);

// The employees of a department, in the order of their numbers.
QList<CodeName> employeesOf(const QSqlDatabase &db, const QString &deptCode);
std::optional<Employee> employee(const QSqlDatabase &db, const QString &number);
// Adds an employee (a number that exists already is refused, the number box to correct), and saves every field but
// the number (which names the record).
void addEmployee(const QSqlDatabase &db, const Employee &e);
void updateEmployee(const QSqlDatabase &db, const Employee &e);
// The movement types of the bills whose handler is an employee's code (wholesale issue, retail sale, sales return):
// the bill kinds picking their handler from the staff, as the kind registry states them.
QStringList employeeHandledTypes();
// Deletes an employee unless an unaudited bill of those types names them as its handler: then
// nothing is deleted and the refusal (db::Refusal) names that bill.
void deleteEmployee(const QSqlDatabase &db, const QString &number);

} // namespace admin
