// Steps the lens grids and goods lists of internal distribution take alike on their windows: the member's bill, the
// bill a submit writes, the request an import takes over, and the stored bill's settlement on the print.
#pragma once
#include "distribution/batch_posting.h"

#include <optional>

class QComboBox;
class QLineEdit;
namespace report {
class Report;
}

namespace distribution {

// A member of internal distribution: its window design's description (a goods list or a lens grid member) and the
// side of the bill it writes. Each design's library defines the three members of its design.
template <typename Design>
struct DistMember {
    Design design;
    Member member = Member::Issue;

    static DistMember issue();
    static DistMember stockIn();
    static DistMember returns();
};

// A member's bill: its kind and movement type; 导入 takes over the batch requests of its kind.
template <typename Config>
Config memberConfig(Config c, Member m)
{
    c.postAs(memberKind(m));
    c.importFlag = kindOf(m);
    return c;
}

// The bill a submit writes: the bill of the number box, overwritten after the question when it is stored, or a new
// reserved number of the member's kind, put into the box, after the question. nullopt when the user declines or no
// number can be drawn (said).
struct BillTarget {
    QString billNo;
    bool overwrite = false;
};
std::optional<BillTarget> billToWrite(QLineEdit *numberBox, Member m);

// The request 导入 takes over: a class chosen, a number typed, a request that fits the member's bills of that class
// and no other bill has taken, and the user's yes to overwriting the rows. nullopt (said) otherwise.
struct RequestImport {
    QString requestNo;
    QString classCode;
};
std::optional<RequestImport> requestToImport(QComboBox *classBox, QLineEdit *requestBox, QLineEdit *numberBox, Member m,
                                             bool lenses);

// The stored bill's settlement on the print (var_yfk, var_sfk, var_wfk; "0" each for a bill not stored).
void setSettlement(report::Report &r, const QString &billNo);

} // namespace distribution
