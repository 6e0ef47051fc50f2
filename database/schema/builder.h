// A small builder for the table definitions of schema.h, so that each table reads like its catalogue entry:
//   T("storetype").id().c("lxbh", Txt(10)).nn().c("lxmc", Text).unique("lxbh")
// Modifiers (nn, def, check) apply to the column added last.
#pragma once
#include "database/schema/schema.h"

#include <initializer_list>
#include <stdexcept>

namespace schema::build {

struct Ty {
    Type type;
    int size = 0;
};

inline constexpr Ty Text{Type::Text};
inline constexpr Ty Flag{Type::Flag};
inline constexpr Ty Num{Type::Num};
inline constexpr Ty Int{Type::Int};
inline constexpr Ty Date{Type::Date};
inline constexpr Ty Dt{Type::Dt};
inline constexpr Ty BDate{Type::BDate};
inline constexpr Ty Md5{Type::Md5};
inline constexpr Ty Txt(int n) { return Ty{Type::TextN, n}; }

inline QStringList words(const char *names)
{
    return QString::fromUtf8(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class T {
public:
    explicit T(const char *name) { t_.name = QString::fromUtf8(name); }

    // The identity key "id".
    T &id() { return c("id", Ty{Type::Id}); }
    T &c(const char *name, Ty ty)
    {
        Column col;
        col.name = QString::fromUtf8(name);
        col.type = ty.type;
        col.size = ty.type == Type::Flag ? 1 : ty.size;
        t_.columns << col;
        return *this;
    }
    // The change counter and the user of the last change of a record that workstations edit (platform/db's
    // record_stamp.h): saves compare the counter, so a record changed meanwhile is not overwritten.
    T &stamped() { return c("row_version", Ty{Type::Int}).nn().def("0").c("changed_by", Ty{Type::Text}); }
    // Several columns of one type (names separated by blanks), with an optional default.
    T &cs(const char *names, Ty ty, const char *def = nullptr)
    {
        for (const QString &n : words(names)) {
            c(n.toUtf8().constData(), ty);
            if (def)
                this->def(def);
        }
        return *this;
    }
    T &nn()
    {
        last().notNull = true;
        return *this;
    }
    T &def(const char *sqlLiteral)
    {
        last().defaultSql = QString::fromUtf8(sqlLiteral);
        return *this;
    }
    T &check(const char *condition)
    {
        last().checks << QString::fromUtf8(condition);
        return *this;
    }
    // The column added last holds one of the values: texts (quoted here) or whole numbers. The values are code
    // constants, never input.
    T &oneOf(const QStringList &texts)
    {
        QStringList literals;
        for (const QString &t : texts) {
            if (t.contains(QLatin1Char('\'')))
                throw std::logic_error("schema builder: a quote in a listed value");
            literals << QLatin1Char('\'') + t + QLatin1Char('\'');
        }
        last().values = literals;
        return *this;
    }
    T &oneOf(const char *texts) { return oneOf(words(texts)); }
    T &oneOf(std::initializer_list<int> numbers)
    {
        QStringList literals;
        for (int n : numbers)
            literals << QString::number(n);
        last().values = literals;
        return *this;
    }
    T &pk(const char *names)
    {
        t_.primaryKey = words(names);
        return *this;
    }
    T &unique(const char *names)
    {
        t_.uniques << words(names);
        return *this;
    }
    T &index(const char *names)
    {
        t_.indexes << Index{words(names), QString(), QString()};
        return *this;
    }
    // An index over the rows that meet the condition; queries repeat the condition word for word to use it.
    T &partialIndex(const char *name, const char *names, const char *where)
    {
        t_.indexes << Index{words(names), QString::fromUtf8(where), QString::fromUtf8(name)};
        return *this;
    }
    T &tableCheck(const char *condition)
    {
        t_.checks << QString::fromUtf8(condition);
        return *this;
    }
    // Copies the columns of another definition (tables declared "same columns as").
    T &columnsOf(const T &other, bool withId)
    {
        for (const Column &col : other.t_.columns)
            if (withId || col.type != Type::Id)
                t_.columns << col;
        return *this;
    }

    // Rows each run makes again (see Table::scratch).
    T &scratch()
    {
        t_.scratch = true;
        return *this;
    }
    operator Table() const { return t_; }
    const Table &table() const { return t_; }

private:
    Column &last()
    {
        if (t_.columns.isEmpty())
            throw std::logic_error("schema builder: modifier without a column");
        return t_.columns.last();
    }
    Table t_;
};

// Table groups, one function per area; tables() concatenates them in this order.
QList<Table> shellTables();
QList<Table> masterdataTables();
QList<Table> billTables();    // bills, stock, reports, optical
QList<Table> workTables();    // grid work tables, picker lists, price histories
QList<Table> resultTables();  // report result and period work tables
QList<View> allViews();

} // namespace schema::build
