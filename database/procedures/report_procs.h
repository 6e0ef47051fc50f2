// The report procedures (jxc_rep_…) and the period work tables (yj_reporttmp). Each report replaces only the calling
// operator's rows of its result table, reads its source in one statement and writes the rows in display order, so
// the ids of a run ascend in that order and the windows read them back ORDER BY id.
#pragma once

namespace procedures {

// Registers every report procedure and yj_reporttmp (procedures::registerAll() calls it).
void registerReportProcs();

} // namespace procedures
