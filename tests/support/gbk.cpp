/*
 * Converts text to GBK bytes through iconv, throwing std::runtime_error when the machine has no
 * such converter or the text holds a character with no GBK form.
 */
#include "tests/support/gbk.h"

#include <iconv.h>
#include <stdexcept>

namespace vextest {

QByteArray encodeGbk(const QString &text)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1))
        throw std::runtime_error("no UTF-8 to GBK conversion on this machine");
    QByteArray in = text.toUtf8();
    QByteArray out;
    // GBK takes at most two bytes per character, so this room lets a single iconv call convert
    // everything.
    out.resize(in.size() * 4 + 16);
    char *src = in.data();
    size_t inLeft = size_t(in.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        throw std::runtime_error("text has no GBK form");
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace vextest
