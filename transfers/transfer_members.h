// The lens grids and goods lists of internal transfers, members of the optical lens grid and goods list designs.
//
// A transfer-out bill (store_bill.flag "B", movement DC) takes goods out of its own room (room_id) for a destination
// room (roomout_id); the transfer-in bill (flag "A", movement DR) books them into the receiving room, naming the
// sending room in roomout_id and the transfer-out bill in roomout_bill_id, whose cost the ledger carries over. The
// older transfer generation writes transfer-in bills of flag "3" (DR) and transfer-out bills of flag "6" (DC) through
// grids of seventeen cylinder columns and 41 sphere rows, with the older lens and goods codes, and goods lists that
// create the goods they name.
//
// Each window is opened by its bill head with the head's header as a value: the bill number, date, own room, other
// room, transfer-out bill received, handler and note. The lenses' and goods' supplier is picked in the window, or
// found on the stored batch bill it opens on.
#pragma once
#include "optical/goods_list_window.h"
#include "optical/lens_grid_window.h"

namespace transfers {

optical::LensGridConfig transferOutLensConfig();      // TForm_nbdbc_jp
optical::LensGridConfig transferInLensConfig();       // TForm_nbdbr_jp
optical::LensGridConfig olderTransferInLensConfig();  // TForm_pldbrk_jp
optical::LensGridConfig olderTransferOutLensConfig(); // TForm_pldbck_jp
optical::GoodsListConfig transferOutGoodsConfig();      // TForm_nbdbc_jj
optical::GoodsListConfig transferInGoodsConfig();       // TForm_nbdbr_jj
optical::GoodsListConfig olderTransferInGoodsConfig();  // TForm_pldbrk_jj
optical::GoodsListConfig olderTransferOutGoodsConfig(); // TForm_pldbck_jj

optical::LensGridMember transferOutLens();
optical::LensGridMember transferInLens();
optical::LensGridMember olderTransferInLens();
optical::LensGridMember olderTransferOutLens();
optical::GoodsListMember transferOutGoods();
optical::GoodsListMember transferInGoods();
optical::GoodsListMember olderTransferInGoods();
optical::GoodsListMember olderTransferOutGoods();

} // namespace transfers

VEX_WINDOW(Form_nbdbc_jp, optical::LensGridWindow)  // 内部镜片调拨出库
VEX_WINDOW(Form_nbdbr_jp, optical::LensGridWindow)  // 内部镜片调拨入库
VEX_WINDOW(Form_pldbrk_jp, optical::LensGridWindow) // 镜片批量调拨入
VEX_WINDOW(Form_pldbck_jp, optical::LensGridWindow) // 镜片批量调拨出
VEX_WINDOW(Form_nbdbc_jj, optical::GoodsListWindow)  // 内部镜架调拨出库
VEX_WINDOW(Form_nbdbr_jj, optical::GoodsListWindow)  // 内部镜架调拨入库
VEX_WINDOW(Form_pldbrk_jj, optical::GoodsListWindow) // 镜架批量掉拨入
VEX_WINDOW(Form_pldbck_jj, optical::GoodsListWindow) // 镜架批量调拨出
