// The database procedures that the windows call by name (db::callProc). registerAll() registers every one of them;
// the programs call it once at start-up, the test fixtures before each test. Registration is explicit because
// static initialisers in a static library are dropped by the linker when nothing else in their file is used.
#pragma once
#include <QStringList>

namespace procedures {

// Registers every procedure of this folder (a second call replaces the same registrations).
void registerAll();

// Per area; registerAll() calls each of them.
void registerShellProcs(); // jxc_xtcsh, jxc_connstate
// Stock: the store-bill line procedures (jxc_cgrk1 … jxc_spls_client), jxc_sppd1 and jxc_sptj, yj_tmpkc.
void registerStoreLineProcs();
// The movement types whose line procedures keep a batch summary of each goods (store_bill_list_pchz).
QStringList batchSummaryTypes();
// Whether a till's sale on PostgreSQL that only its commit follows goes to the server as one costed block, in one
// round trip (on by default); off, it takes the long way: the goods locked and read, then written. Tests compare the
// two.
void sendTillSalesWithCommit(bool on);
void registerStocktakeProcs();
void registerRecountProcs();
// Master data: yj_jpkctj, yj_modifyjgxx.
void registerLensProcs();
// Optical: yj_jpbillchange, yj_jjbillchange (a stored batch bill back into a user's grid or list).
void registerOpticalProcs();

} // namespace procedures
