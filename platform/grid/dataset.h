// The one dataset model of every window: the rows of one query held in memory as a Qt table model whose columns
// are the query's fields (header text = field name), with a current record, in-memory sort and filter, calculated
// fields, and the edit states of a form: browse, edit, insert; post, cancel, delete; generated keys read back.
//
// A list in a grid:
//   auto *q = new grid::Dataset(this);
//   q->open(db, "SELECT material_id, material_name, amount FROM store_bill_list WHERE bill_id = ?", {billId});
//   grid->setDataset(q);              // the grid shows chosen fields under its own titles
//   q->value("material_id");          // field of the current record
//
// A master record edited in a form (the fields follow the current record; what the user types goes into it):
//   goods_ = new grid::Dataset(this);
//   goods_->open(db, "SELECT * FROM material WHERE material_id = ?", {id});
//   goods_->setTable("material", {"material_id"});          // where post() writes; the key finds the row
//   goods_->setBeforePost([this](int) { return checkGoods(); }); // false keeps the record in its edit state
//   goods_->setOnNewRecord([this](int) { goods_->setValue("input_date", today()); });
//   auto *mapper = new grid::FieldMapper(goods_, this);
//   mapper->bind(ui.Edit_name, "material_name");
//   mapper->bind(ui.ComboBox_unit, "unit");
//   … BitBtn_saveClick: goods_->post();   BitBtn_cancelClick: goods_->cancel();   new: goods_->append();
//
// Lines of a bill edited in a grid: setTable as above, then the grid writes a changed line when the user leaves it
// (or postAll() writes every changed line); appendRow() adds a line, deleteRow() deletes one.
//
// Writing: post() inserts a new record with the fields that hold a value (a NOT NULL DEFAULT column left unset
// gets its default), reads a generated key back (RETURNING on PostgreSQL, the last insert id on SQLite) and then
// the stored row (defaults included). An edited record updates only its changed columns, in the row found by the
// key values it was loaded with (so editing a key column updates the row it came from). An update or delete must
// touch exactly one row: none (another workstation deleted it or changed its key) or several (the key is not
// unique) is refused (db::Refusal) and nothing is changed. Only fields that are columns of the table are written (a
// joined name is shown, never written). Each write is one db::Write (a savepoint inside a transaction the caller
// holds) and throws as it does; a post or delete refused or failed leaves the record as it was (in its edit or insert
// state, as typed, for correction). One whose COMMIT's answer was lost (db::ErrorKind::CommitUnknown) may be stored:
// the record is read again by its key and shown as stored, or leaves the rows when no row has its key (or, a new
// record, when it cannot be read); it is never posted again as typed.
//
// Numbers of the decimal kinds (money, prices, quantities) are held exactly, as the decimal text of a db::Decimal
// ("12.5", "0.3"), whatever the driver gave (a PostgreSQL numeric is read as text, an SQLite REAL is rounded to the
// ten-thousandth it stands for); a value set or typed is held the same way and written as that text. Sums, filters and
// sorting use the exact value; db::Decimal::fromVariant reads it, toDouble() still works for drawing and charts.
//
// Records are counted in the order shown (sorted and filtered); row 0 is the first record (record number 1).
// Structural changes (open, sort, filter, append, delete) reset the model; value changes emit dataChanged.
//
// Rows read as they are needed: a read-only dataset (no table set) opened outside a transaction, with no sort or
// filter set, and given a page key (setPageKey) or opened on SQLite, reads its first rows at open (a statement with
// named marks is read as one with positional marks). The Qt model shows the rows read so far, and a view reads more
// as it scrolls to them (canFetchMore/fetchMore, the model inserting the rows), until the records are counted
// (countAside, which a grid does once it has painted its first rows; recordCount() counts when asked first, and waits
// for the count being read in the background, the event loop turning, when asked meanwhile). With a
// page key the count reads every record's key in the key's order: from then on the model has a row for every record
// and a record not read yet is read with its page when it is asked for, by the keys of the records around the page,
// never by an offset and never by reading every row before it. Without one (SQLite) the count reads the whole
// statement. Every call by record stands for all the rows: value, displayText, next, moveTo, last and setCurrentRow
// read the records they reach; find, locate, sort, filter, setTable and storedCount read the rest first (exports and
// prints go through these), and a footer sum is summed by the database (sumOf).
// Every read is a statement of its own, finished before it returns: nothing stays open on the connection between
// two calls, so its other statements see every write and nothing holds back an SQLite checkpoint. The records are
// those counted, each shown once in its place: a page read after another writer changed the rows shows them as they
// stand then, a record deleted since the count is removed when its page finds it gone, and one added since is not
// among them. A record found gone is never handed out: a call by record (value, displayText, next, moveTo) that
// reads a page removes the records it found gone at or after its row before it answers, so the row it reads is a
// record that is there, the rows after it move up and the count drops with them; a walk that asks recordCount() at
// each step reads every record once and as many as it counts. A view's read (the model's data(), a delegate's
// paint; see ViewRead) never changes the rows under the view: what it finds gone leaves at the next turn of the event
// loop (a DataGrid reads the rows it is about to paint first).
// The count and the sums of a footer describe one moment: with a page key the records' keys and the sums by the
// database are read together in one read snapshot, in the background (countAside, sumNow) or, when a caller needs
// them at once, on the dataset's connection (recordCount, sumOf; asked while the background reads them, these wait
// for them, never reading them a second time); a sum asked later, or summed again after records were found gone, is
// read with a new count (the list then shows its records as they stand at that moment).
#pragma once
#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QDataWidgetMapper>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class QSqlQuery;
class QSqlRecord;

namespace grid {

// Field kinds, as the grid tells them apart for sorting, alignment, footers and export.
enum class FieldKind {
    Unknown,
    String,     // variable-length text
    FixedChar,  // fixed-length text (not sortable)
    WideString,
    SmallInt,
    Integer,
    Word,
    AutoInc,
    LargeInt,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Memo,
    Blob,
    Graphic,
};

bool isIntegerKind(FieldKind k);   // small integer, integer, word, auto-increment
bool isFloatKind(FieldKind k);     // float, currency, BCD
bool isNumericKind(FieldKind k);   // integer kinds, large integer and float kinds
bool isSortableKind(FieldKind k);
bool isPictureKind(FieldKind k);   // blob, graphic
// The kind of a column of a query result, from the driver's type.
FieldKind kindOfMetaType(int metaTypeId);

class Dataset;
class SqliteRows;
class BackgroundSums;
class RecordKeys;

struct Field {
    QString name{};
    FieldKind kind = FieldKind::String;
    bool calculated = false;
    // A calculated field's value for a stored record (the other fields of that record are read with storedValue).
    std::function<QVariant(const Dataset &, int storedRecord)> calc{};
};

class Dataset : public QAbstractTableModel {
    Q_OBJECT
public:
    // The state of the current record: Inactive (not open), Browse (unchanged), Edit (a stored record being
    // changed), Insert (a new record not stored yet).
    enum State { Inactive, Browse, Edit, Insert };

    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    // ---- Opening ----------------------------------------------------------------------------------------------
    // Runs a statement with positional ("?") parameters and loads every row. Throws db::Error; the dataset is then
    // closed. The sort, filter and table set earlier stay and apply to the new rows; the current record is the
    // first. Unstored changes are dropped.
    void open(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
    // Same with named (":name") parameters.
    void openNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &params);
    // Loads the rows of an executed query (read only: requery has nothing to run again).
    void load(QSqlQuery &executed);
    // Fills from memory (tests, windows that compute their rows, report data).
    void setRows(const QList<Field> &fields, std::vector<std::vector<QVariant>> rows);
    // Runs the last statement again; the current record stays at the same position when it still exists.
    void requery();
    void close();
    bool isOpen() const { return open_; }

    // The table post() and delete write to. keyColumns find a stored row (by the values it was loaded with);
    // generatedKey names a key column the database fills in on insert, read back after posting. Table and column
    // names come from code. Kept across open and requery; an empty table makes the dataset read only.
    void setTable(const QString &table, const QStringList &keyColumns, const QString &generatedKey = QString());
    // Opens the given columns of one table for editing: SELECT columns FROM table [WHERE where] [ORDER BY orderBy];
    // the condition's values are parameters.
    void openTable(const QSqlDatabase &db, const QString &table, const QStringList &columns,
                   const QStringList &keyColumns, const QString &where = QString(),
                   const QVariantList &params = {}, const QString &orderBy = QString());
    bool isEditable() const { return !table_.isEmpty(); }
    // The columns the statement orders its rows by ("input_date, bill_id"), together unique and never null (names
    // from code). A read-only dataset opened with one reads its rows as they are needed (see above), each run of them
    // by a statement of its own: the statement's rows ordered by the key, after the key of the last row read, or
    // between the keys of the records around a page. A page shows the rows as they stand when it is read. Blank (the
    // default): on PostgreSQL every row is read at open, on SQLite the first rows and then the whole statement. Kept
    // across open.
    void setPageKey(const QString &column) { pageKey_ = column; }
    // The most characters a field's column holds (db::textLimit); 0 for a field that is no text column of the table
    // or holds any length. post() refuses a longer value before the database is asked, naming the field by its
    // caption; the grids' cell editors and the bound line edits take no more.
    int textLimit(const QString &field) const;
    // The caption users know a field by (a grid sets its column titles); the field name when none was given.
    void setFieldCaption(const QString &field, const QString &caption);
    QString fieldCaption(const QString &field) const;
    QString table() const { return table_; }
    QSqlDatabase database() const { return db_; }

    // ---- Fields -----------------------------------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    const Field &field(int i) const { return fields_[size_t(i)]; }
    int fieldIndex(const QString &name) const; // case-insensitive; -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;
    // Overrides the kind the driver reported (kept across reopening).
    void setFieldKind(const QString &name, FieldKind kind);
    // A calculated field, added at the end of the fields (kept across reopening).
    void addCalculatedField(const QString &name, FieldKind kind,
                            std::function<QVariant(const Dataset &, int storedRecord)> calc);

    // ---- Records (in the order shown) ---------------------------------------------------------------------------
    int recordCount() const;
    bool isEmpty() const { return order_.empty(); }
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const;
    // Display text: numbers without trailing zeros (at most 4 decimals), booleans "True"/"False", null "".
    QString displayText(int row, int field) const;
    int storedIndex(int row) const
    {
        ensureRecords(row + 1);
        return order_[size_t(row)];
    }
    // A field of a record by its place among the records as read (the stored order); the record is read when it is
    // not yet. A record found gone gives null and leaves at the next turn of the event loop (a calculated field reads
    // its record's other fields here, so nothing moves under it).
    QVariant storedValue(int storedRecord, int field) const;
    int storedCount() const
    {
        const_cast<Dataset *>(this)->fetchAll();
        return int(rows_.size());
    }
    // Whether a record is at a row, reading it when it is not read yet; records its page found gone from the row on
    // leave first (see above). A walk asks it before it reads a row: for (int r = 0; ds->hasRecord(r); ++r).
    bool hasRecord(int row) const { return readRow(row); }
    // The first record whose field equals value (compared as text, nulls never match); -1 when none. No move.
    int find(const QString &field, const QVariant &value) const;

    // ---- Current record -----------------------------------------------------------------------------------------
    int currentRow() const { return current_; } // -1 when there is no record
    // Moves the current record without storing anything (a grid following its view).
    void setCurrentRow(int row);
    // Cursor moves as a form makes them: the current record's changes are posted first; false when that post was
    // refused by the beforePost hook (the cursor stays). Throws db::Error when the database refuses the post.
    bool moveTo(int row);
    bool first();
    bool prior();
    bool next(); // also false at the last record
    bool last();
    // Moves to the first record whose field equals value (compared as text); false when none.
    bool locate(const QString &field, const QVariant &value);
    QVariant value(const QString &field) const { return current_ < 0 ? QVariant() : value(current_, field); }
    QString text(const QString &field) const; // display text of the current record's field, "" when none

    // ---- Sort and filter (in memory, the statement is not run again) -----------------------------------------------
    // field -1 restores the loaded order.
    void sortBy(int field, Qt::SortOrder order);
    void clearSort() { sortBy(-1, Qt::AscendingOrder); }
    int sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Filter texts per field name. A plain text keeps the records whose display text contains it (ignoring case);
    // on numeric fields ">", "<", ">=", "<=", "=" followed by a number compare the value.
    void setFilterTexts(const QList<QPair<QString, QString>> &filters);
    QList<QPair<QString, QString>> filterTexts() const { return filters_; }
    static bool matchesFilter(const QString &text, FieldKind kind, const QVariant &value, const QString &display);

    // ---- Editing ------------------------------------------------------------------------------------------------
    State state() const;                 // of the current record
    bool isEditing() const { const State s = state(); return s == Edit || s == Insert; }
    // Puts the current record into the edit state; on an empty dataset starts a new record instead.
    void edit();
    // Posts the current record's changes, then starts a new record at the end and makes it current (the
    // onNewRecord hook fills it in). False when the post was refused.
    bool append();
    // Sets a field of the current record (entering the edit state). Throws db::Error on an unknown field.
    void setValue(const QString &field, const QVariant &value);
    // Writes the current record (nothing to do when browsing). False when beforePost refused; throws db::Error
    // when the database refuses (the record stays in its edit state).
    bool post();
    // Drops the current record's changes; a new record is removed.
    void cancel();
    // Deletes the current record (a new one is just removed). Throws db::Error.
    void remove();
    // Posts the current record when it is being edited; false when refused.
    bool checkBrowseMode() { return post(); }

    // Hooks of the windows. beforePost gets the row about to be written and may refuse it (return false after
    // telling the user why); onNewRecord gets a new record's row to fill in keys and defaults.
    void setBeforePost(std::function<bool(int row)> hook) { beforePost_ = std::move(hook); }
    void setOnNewRecord(std::function<void(int row)> hook) { onNewRecord_ = std::move(hook); }

    // Several records at once (lists edited in place).
    // Appends an empty record without posting the current one and makes it current; returns its row.
    int appendRow();
    // Changes a field of a record; false when the dataset is not editable or the field is calculated. Throws
    // db::Error on an unknown field name.
    bool setValue(int row, int field, const QVariant &value);
    bool setValue(int row, const QString &field, const QVariant &value);
    bool isModified(int row) const;      // in the edit or insert state
    // A field of a record as it was read from the table, before the changes not written yet; invalid for a record
    // appended and not written.
    QVariant loadedValue(int row, const QString &field) const;
    // Appended and not yet written to the table.
    bool isAppended(int row) const { return state_[size_t(order_[size_t(row)])] == Added; }
    bool hasChanges() const;
    // Writes one record (see post()); false when beforePost refused.
    bool post(int row);
    // Writes every changed record; false when one was refused (those before it are written).
    bool postAll();
    // Deletes a record from the table (when it was stored) and from the rows. Throws db::Error.
    void deleteRow(int row);

    // ---- Qt model: rows = records in the order shown, columns = fields -------------------------------------------
    // DisplayRole: the display text; EditRole: the value. Editing a record other than the current one moves to it
    // first (moveTo). Header: the field name (titles belong to the views).
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows not read yet (see above); fetchMore reads the next of them, fetchAll the rest.
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    void fetchAll();
    bool isFetchedAll() const { return !reader_; }
    // Counts the records while rows remain to be read: from then on the model has a row for each of them, each read
    // when it is needed (recordCount() counts the same way when asked first), with the sums of the fields summed so
    // far (and of those given to countAside) in the same read. While they are counted in the background (countAside)
    // it waits for that count, turning the event loop, the user's input held until it has come. isCounted(): nothing
    // left to count.
    void countRecords();
    bool isCounted() const { return !reader_ || counted_ >= 0; }
    // Counts as countRecords does, in the background on a connection of its own (the window's thread never waits
    // for it), together with the sums, in one read snapshot: recordsCounted() and sumsChanged() are emitted once they
    // are in. Rows read meanwhile take their records' places. A dataset without a page key, or on a connection that
    // cannot be opened twice, counts at once. isCounting(): the count is being read in the background.
    void countAside();
    // The fields whose sums a footer shows (names from code; a grid gives its footer's): read with every count.
    // Kept across open.
    void setSummedFields(const QStringList &fields) { summedFields_ = fields; }
    bool isCounting() const { return reader_ && counted_ < 0 && totalsPending_; }
    // The count read in the background failed (which was logged): the records stay uncounted, and are not counted
    // aside again until the dataset is read anew; a caller that needs the count counts (countRecords) on the
    // dataset's connection.
    bool countFailed() const { return reader_ && counted_ < 0 && countFailed_; }
    // The count and sums being read again together (a sum asked after the count): the footer shows neither until
    // both have come.
    bool isReadingTotals() const { return reader_ && totalsPending_; }
    // The sum of a field over every record, summed by the database while rows remain to be read (whole numbers as
    // such, others as exact decimals; null when no record has a value); nullopt when every row is read, for a
    // calculated field, or for a column the database does not sum: the caller sums the records. Asked while the
    // count and sums are read in the background, it waits for them as countRecords does.
    std::optional<QVariant> sumOf(int field) const;
    // sumOf as a footer shows it, never waiting for the database. Ready: `sum` holds sumOf's answer (nullopt: the
    // caller sums the records). Waiting: the database is summing the field in the background, with the count, in a
    // thread of its own on a connection of its own (an SQLite connection serves only the thread that opened it), and
    // sumsChanged() is emitted once the sum has come. Failed: that read failed, which was logged; there is no sum to
    // show until the records change (read again, or found gone).
    enum class SumState { Ready, Waiting, Failed };
    SumState sumNow(int field, std::optional<QVariant> &sum) const;

    // While one lives, reads of the dataset are a view's (a model's data(), a delegate's paint): records found gone
    // are removed at the next turn of the event loop, never under the view that reads.
    class ViewRead {
    public:
        explicit ViewRead(const Dataset *ds) : ds_(ds) { ++ds_->viewReads_; }
        ~ViewRead() { --ds_->viewReads_; }
        ViewRead(const ViewRead &) = delete;
        ViewRead &operator=(const ViewRead &) = delete;
    private:
        const Dataset *ds_;
    };

    // A statement with named (":name") marks as one with positional ("?") marks and their values in order; false
    // when a name has no value or the statement holds positional marks of its own.
    static bool positionalOf(const QString &sql, const QVariantMap &named, QString &positional, QVariantList &params);

signals:
    void currentRowChanged(int row);
    void stateChanged();
    // A sum read in the background has come, or failed (see sumNow).
    void sumsChanged();
    // The records were counted in the background (countAside), or that count failed (countFailed()): the dataset is
    // then still not counted.
    void recordsCounted();

private:
    enum RowState : char { Stored = 0, Changed = 1, Added = 2 };
    void beginReset();
    void endReset(int newCurrentStored);
    // Ends the statement being read and, inside a reset (begun here, left for the caller to end), forgets every
    // record: the dataset is empty and closed.
    void emptyRows();
    void rebuildOrder();
    // Makes the fields of a query's columns (each a name and a Qt type id), then the calculated ones; returns the
    // kinds of the query's columns.
    std::vector<FieldKind> setQueryFields(const std::vector<std::pair<QString, int>> &columns);
    // Marks the rows just loaded as stored and the dataset open.
    void rowsLoaded();
    // setQueryFields for the columns of a query's record.
    std::vector<FieldKind> setRecordFields(const QSqlRecord &rec);
    void loadQuery(QSqlQuery &q);
    // The current row of a query as the dataset holds it: its columns of the given kinds, then the calculated ones.
    std::vector<QVariant> rowOf(const QSqlQuery &q, const std::vector<FieldKind> &kinds) const;
    struct Reader;
    struct RecordRoom;
    friend class BackgroundSums;
    // Prepares sql on q (forward only, numerics exact), binds through bind and runs it; throws db::Error.
    void execRead(QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind) const;
    // How much a reading statement gives: any number of rows, or a page's (a run of rows that a LIMIT or the keys
    // around a page hold to a few pages), whose statement PostgreSQL keeps prepared for the next page, which is then
    // one round trip (a statement that may give every row is read row by row instead, never held whole).
    enum class Rows { Any, Page };
    // Runs a reading statement and appends up to limit of its rows (all for a negative limit) to out: each of the
    // reader's column kinds with room for the calculated fields. The statement is finished before it returns. The
    // reader's first read makes the fields of the statement's columns. On SQLite the rows come through SQLite's own
    // interface where it takes the statement, otherwise through Qt's driver. Throws db::Error.
    void readStatement(const QString &sql, const QVariantList &params, int limit,
                       std::vector<std::vector<QVariant>> &out, Rows rows = Rows::Any);
    // A value of an SQLite row as the dataset holds it (recent: the reader whose recent values of the column it
    // shares, or none).
    static QVariant sqliteValue(const SqliteRows &q, int column, FieldKind kind, Reader *recent);
    // The key text of a row.
    std::string keyOf(const std::vector<QVariant> &row) const;
    // The rows read at open: the first ones of a dataset read as it is needed (lazy), otherwise all.
    void readFirstRows(bool lazy);
    // Before the count, with a key: up to limit rows (all for a negative limit) after the last one read, into out.
    void readOnwards(int limit, std::vector<std::vector<QVariant>> &out);
    // Adds rows read after the last record as records.
    void appendRecords(std::vector<std::vector<QVariant>> &read);
    // Without a key: the whole statement read at once, its rows the records from then on; the reader ends.
    void readWhole();
    // With a key: the count, every record's key read in the key's order, with the sums of the fields wanted in the
    // same read snapshot; the rows read so far take their records' places.
    void readKeys();
    // The statement of the count: every record's key in the key's order.
    QString keysStatement(QVariantList &params) const;
    // Reads the keys of a statement's rows on a connection into keys (each key's values of the given kinds); the
    // statement is finished before it returns. Throws db::Error as the connection's statements do (a set another
    // workstation holds is told busy).
    static void readKeysOn(const QSqlDatabase &c, const QString &sql, const QVariantList &params,
                           const std::vector<FieldKind> &kinds, RecordKeys &keys);
    // The count read: every record takes its place among the keys, the rows read so far (and, counted before, the
    // records read since) in their records' places; sums (by field) of the same read are held while rows remain.
    // room: the records' room made beside the count (made here when there is none).
    void placeKeys(RecordKeys keys, const std::map<int, QVariant> &sums, RecordRoom *room = nullptr);
    // The fields summed with a count: those of setSummedFields and those asked for.
    std::set<int> fieldsToSum() const;
    // The round of the count and sums read together: starts one in the background (false when the connection cannot
    // be opened twice).
    bool startTotals() const;
    // Takes the count and sums read in the background for the round they were asked in.
    void takeTotals(quint64 round, const std::shared_ptr<RecordKeys> &keys, const std::shared_ptr<RecordRoom> &room,
                    const std::map<int, QVariant> &sums, const QString &failure);
    // After the count: the rows between the keys of the records around first and last, each into its record's place
    // when that is not read yet; a record of the range that gets no row is gone.
    void readBetween(int first, int last, Rows rows = Rows::Any);
    void placeRows(std::vector<std::vector<QVariant>> &read, int from, int to);
    // Reads the page a record not read yet falls in.
    void loadRecord(int stored) const;
    // Removes the records found gone since they were counted, those from a row on (the others stay found gone).
    void dropGoneRecords(int from = 0);
    // Reads the record at a row when it is not read yet; outside a view's read the records its page found gone from
    // the row on leave at once, and the record then at the row is read in turn. False when no record is at the row.
    bool readRow(int row) const;
    // Forgets the sums by the database, those being read in the background too (their answers are dropped).
    void forgetSums() const;
    // While the count (countOnly) or the count and sums are being read in the background: turns the event loop until
    // they have come (or failed), so the window paints and its timers run meanwhile; the user's keys and clicks wait
    // in the queue until then. At once under a view's read (a paint). False when the dataset went meanwhile.
    bool waitForTotals(bool countOnly) const;
    // The statement that sums a field over the statement's rows, and its sum as the dataset holds it.
    QString sumStatement(int field) const;
    QVariant sumValue(int field, const QVariant &summed) const;
    // Before the count: reads and inserts up to limit more records after the last (all for a negative limit); throws
    // db::Error.
    void fetchRows(int limit);
    // Reads until at least `records` records are loaded, or none remain.
    void ensureRecords(int records) const;
    void endReader();
    // Frees the rows of the statement read before this one, which emptyRows keeps until this one's first rows are
    // shown: until its records are counted or more are read, or at once when it was read whole.
    void freeRetired() { retired_ = {}; }
    // Prepares, binds (through bind), runs and loads a query; the dataset is empty and closed on failure.
    // positional: the parameters of a statement with "?" placeholders, for the SQLite reader.
    void runQuery(const QSqlDatabase &db, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
                  const QVariantList *positional = nullptr);
    void applyFieldOverrides();
    static QVariant normalise(const QVariant &v, FieldKind kind);
    void findTableColumns();
    void requireEditable() const;
    void checkTextLengths(int stored) const;
    QString keyWhere(const std::vector<QVariant> &values, QVariantList &params) const;
    // Writes a new record; returns its values as stored (the generated key and the row read back), for post to
    // take once the write is saved.
    std::vector<QVariant> insertRecord(int stored) const;
    void updateRecord(int stored) const;
    // The stored row of the key that `keyed` holds (its fields outside the table kept from it); nothing when no row
    // has it or the dataset has no key. Throws db::Error.
    std::optional<std::vector<QVariant>> readByKey(const std::vector<QVariant> &keyed) const;
    // After a write of the record whose COMMIT's answer was lost: the record as stored, found by the key it was
    // written with (written) or loaded with; a record found by neither leaves the rows. When the row cannot be read
    // (the server still away), a new record leaves the rows and a changed one shows its values as loaded. Either
    // way the record is in no edit state, so nothing posts it again as typed.
    void readAgainAsStored(int stored, int row, std::vector<QVariant> written);
    void removeStored(int stored, int row);
    void rowChanged(int row);

    bool open_ = false;
    std::unique_ptr<Reader> reader_; // how the rows not read yet are read
    qint64 counted_ = -1;            // the records counted while rows remain (-1: not counted)
    int gaps_ = 0;                   // records counted and not read yet (their rows are empty)
    mutable std::map<int, QVariant> sums_; // per field: its sum by the database (sumOf)
    // The fields whose sums are read with the count; those whose read failed, of this round of sums (a round ends
    // when the sums are forgotten); whether a count and sums are being read in the background; the readers of the
    // background count and sums.
    mutable std::set<int> sumsWanted_, sumFailed_;
    QStringList summedFields_; // see setSummedFields
    mutable bool totalsPending_ = false;
    bool countFailed_ = false; // see countFailed()
    mutable quint64 sumRound_ = 0;
    std::shared_ptr<BackgroundSums> sumReaders_;
    mutable int viewReads_ = 0; // see ViewRead
    std::vector<Field> fields_;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<std::vector<QVariant>> retired_; // see freeRetired
    std::vector<int> order_;
    int current_ = -1;
    int sortField_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QList<QPair<QString, QString>> filters_;
    QList<QPair<QString, FieldKind>> kindOverrides_;
    std::vector<Field> calcFields_;

    // statement of the last open (for requery)
    QSqlDatabase db_;
    QString sql_;
    QVariantList params_;
    QVariantMap named_;
    bool namedParams_ = false;

    QString pageKey_; // see setPageKey

    // editing
    QString table_;
    QStringList keyColumns_;
    QString generatedKey_;
    std::vector<char> inTable_;                     // per field: a column of the table
    std::vector<int> textLimits_;                   // per field: its column's length limit, 0 for none
    QHash<QString, QString> captions_;              // lower-case field name -> caption
    std::vector<std::vector<QVariant>> original_;   // per stored record: values as loaded (kept once changed)
    std::vector<char> state_;                       // per stored record: RowState
    std::function<bool(int)> beforePost_;
    std::function<void(int)> onNewRecord_;
};

// Chosen fields of a dataset under titles, for a plain QTableView (a grid has its own columns). Empty fields: every
// field, titled by its name.
class FieldProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit FieldProxy(Dataset *dataset = nullptr, QObject *parent = nullptr);
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }
    void setFields(const QStringList &fields, const QStringList &titles = {});
    void setReadOnly(bool on) { readOnly_ = on; }
    // The columns shown: their number, each one's field and title (a grid answers from its column settings).
    virtual int shownCount() const;
    virtual QString fieldOf(int column) const;
    virtual QString titleOf(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &) const override { return {}; }
    QModelIndex mapToSource(const QModelIndex &proxy) const override;
    QModelIndex mapFromSource(const QModelIndex &source) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Tells the views the columns changed.
    void resetShown() { beginResetModel(); endResetModel(); }

private:
    QPointer<Dataset> dataset_;
    QStringList fields_, titles_;
    bool readOnly_ = false;
};

// Form fields bound to the current record of a dataset: each widget shows its field (through its user property,
// or the property given) and what the user types or picks goes into the record at once, putting it into the edit
// state. The binding follows the dataset's current record and survives reopening. Line edits store what is typed,
// combo boxes the item chosen (by the user or by the window's code), buttons their click, spin and date boxes
// when editing finishes; a widget of our own stores when its user property's notify signal fires. A box that
// shows what the record holds stores nothing.
//
//   auto *m = new grid::FieldMapper(ds, this);
//   m->bind(DBEdit1, "bank_name");     // QLineEdit: text
//   m->bind(DBComboBox1, "bank_mb");   // QComboBox: currentText
class FieldMapper : public QDataWidgetMapper {
    Q_OBJECT
public:
    explicit FieldMapper(Dataset *dataset, QObject *parent = nullptr);
    void bind(QWidget *widget, const QString &field, const QByteArray &property = {});
    // Shows the current record again (after the widgets were changed by code).
    void refresh();

private slots:
    void widgetEdited();

private:
    void remap();
    void store(QWidget *widget);
    QPointer<Dataset> dataset_;
    QList<std::tuple<QPointer<QWidget>, QString, QByteArray>> bindings_;
    bool filling_ = false;
};

} // namespace grid
