#include "platform/db/db.h"
#include "platform/sys/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <sys/stat.h>

// Why a PostgreSQL connection could not be opened, in the user's words. The client library reports a failed
// connection as text only, in English or in the workstation's language, so the text is matched in both.
namespace db {

namespace {

bool mentions(const QString &text, std::initializer_list<const char *> phrases)
{
    for (const char *p : phrases)
        if (text.contains(QString::fromUtf8(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Where the password was looked for, as the library looks: the environment first, then the password file.
QString passwordPlaces()
{
    const QString file = passwordFilePath();
    QString where = QStringLiteral("PostgreSQL 的密码文件 %1（每行“服务器:端口:数据库:登录用户:密码”，文件权限 0600）"
                                   "或环境变量 PGPASSWORD")
                        .arg(QDir::toNativeSeparators(file));
    if (passwordFilePassedOver() == file)
        where += QStringLiteral("；") + passwordFileWords(file);
    return where;
}

// The file's name as it is typed after chmod: quoted when the shell would read it otherwise.
QString typedPath(const QString &file)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./~+-]+$"));
    if (plain.match(file).hasMatch())
        return file;
    return QLatin1Char('\'') + QString(file).replace(QLatin1String("'"), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace

QString passwordFilePath()
{
    const QString named = qEnvironmentVariable("PGPASSFILE");
    return named.isEmpty() ? QDir::home().filePath(QStringLiteral(".pgpass")) : named;
}

QString passwordFilePassedOver()
{
    // The client library reads the file only when the environment gives no password, and passes over a plain file
    // on which the group or the others hold any permission (read, write or execute).
    if (!qgetenv("PGPASSWORD").isEmpty())
        return QString();
    const QString file = passwordFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return QString();
    return file;
}

QString passwordFileWords(const QString &file)
{
    const QString native = QDir::toNativeSeparators(file);
    return QStringLiteral("密码文件 %1 的权限让别人也能访问，PostgreSQL 不读取其中的密码：请执行 chmod 600 %2")
        .arg(native, typedPath(native));
}

void notePasswordFilePassedOver(const QString &file)
{
    static QMutex mutex;
    static QSet<QString> noted;
    QMutexLocker lock(&mutex);
    if (noted.contains(file))
        return;
    noted.insert(file);
    qCWarning(lcDb).noquote() << passwordFileWords(file);
}

ConnectFailure connectFailure(const ConnectionSpec &spec, const QString &driverText)
{
    const QString &t = driverText;
    const QString user = spec.user.isEmpty() ? QStringLiteral("（未填写）") : spec.user;
    // The specific refusals come first: each of them arrives after "connection to server at … failed:".
    if (mentions(t, {"no password supplied"}))
        return {QStringLiteral("服务器要求登录用户 %1 的密码，但本机没有找到：请把密码写入%2。").arg(user, passwordPlaces()),
                QStringLiteral("28000")};
    if (mentions(t, {"password authentication failed", "Password 认证失败", "认证失败"})) {
        QString from;
        if (qEnvironmentVariableIsSet("PGPASSWORD"))
            from = QStringLiteral("这个密码取自环境变量 PGPASSWORD");
        else if (mentions(t, {"password retrieved from file", "中获取口令"}))
            from = QStringLiteral("这个密码取自密码文件 %1").arg(QDir::toNativeSeparators(passwordFilePath()));
        else
            from = QStringLiteral("密码取自%1").arg(passwordPlaces());
        return {QStringLiteral("服务器拒绝了登录用户 %1 的密码（%2）：请改正那里的密码。").arg(user, from),
                QStringLiteral("28P01")};
    }
    if (mentions(t, {"pg_hba.conf"}))
        return {QStringLiteral("服务器不让本机以登录用户 %1 连接数据库 %2：服务器的 pg_hba.conf 中要有允许本机地址的一行。")
                    .arg(user, spec.database),
                QStringLiteral("28000")};
    if (mentions(t, {"role \"", "角色 \""}) && mentions(t, {"does not exist", "不存在"}))
        return {QStringLiteral("服务器上没有登录用户（角色）%1。").arg(user), QStringLiteral("28000")};
    if (mentions(t, {"database \"", "数据库 \""}) && mentions(t, {"does not exist", "不存在"}))
        return {QStringLiteral("服务器上没有数据库 %1。").arg(spec.database), QStringLiteral("3D000")};
    if (mentions(t, {"could not translate host name", "无法解释主机名"}))
        return {QStringLiteral("找不到服务器 %1：这个名称无法解析为地址，请检查服务器地址。").arg(spec.host),
                QStringLiteral("08001")};
    if (mentions(t, {"timeout expired", "超时"}))
        return {QStringLiteral("服务器在规定时间内没有应答：请检查网络、服务器地址和防火墙。"), QStringLiteral("08001")};
    if (mentions(t, {"could not connect", "Connection refused", "拒绝连接", "No route to host", "Network is unreachable",
                     "connection to server", "连接到"}))
        return {QStringLiteral("连接不上服务器：服务器没有运行，或者地址、端口不对，或者服务器不接受其他计算机的连接"
                               "（服务器 postgresql.conf 中的 listen_addresses）。"),
                QStringLiteral("08001")};
    const QString said = t.trimmed().section(QLatin1Char('\n'), 0, 0);
    return {QStringLiteral("请检查服务器是否运行、连接设置和访问权限是否正确。") + (said.isEmpty() ? QString() : QStringLiteral("（%1）").arg(said)),
            QString()};
}

} // namespace db
