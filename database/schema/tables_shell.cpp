// Tables of the shell: company record, operators and rights, login log, room types, staff, code names, tills,
// schema version and bill-number counters.
#include "database/schema/builder.h"

namespace schema::build {

// Builds the shell tables as Table definitions in creation order, one builder chain on a T per
// table. Most tables are keyed by natural codes through pk, while logtab, storetype and flag_value
// take the id surrogate key. factory_info, db_version and bill_no_seq hold the company record, the
// schema versions and the bill-number counters. bill_no_seq accepts a counter only for the four
// bill tables its check names.
QList<Table> shellTables()
{
    QList<Table> list;

    // The one company record; the CHECK keeps it to a single row.
    list << T("factory_info")
                .c("id", Int).nn().def("1").check("id = 1")
                .c("factory_id", Txt(5))
                .cs("factory_name factory_addr factory_post tel email linkman", Text)
                .c("curryear", Txt(4))
                .c("qq", Text)
                .c("showmxgridflag", Flag).def("'1'")
                .cs("bgrj hcps posshebei", Text)
                .c("pos_refresh_time", Int)
                .pk("id");

    // factory_id defaults to '' so a user created without one still has a full key; the same
    // user_id may exist once per factory_id.
    list << T("sys_user")
                .c("factory_id", Txt(50)).nn().def("''")
                .c("user_id", Txt(30)).nn()
                .c("user_name", Text)
                .c("password", Md5)
                .c("user_unit", Text)
                .pk("factory_id user_id");

    list << T("sys_roleconfig")
                .c("mainmenuid", Txt(30)).nn()
                .c("roleid", Txt(30)).nn()
                .c("menuid", Txt(50)).nn()
                .c("menuname", Text)
                .pk("mainmenuid roleid menuid");

    // login_time is required and indexed for reads by time. out_time may stay NULL until it is
    // written.
    list << T("logtab")
                .id()
                .c("user_id", Txt(30))
                .c("user_name", Text)
                .c("pos_id", Txt(30))
                .c("pos_name", Text)
                .c("login_ip", Txt(50))
                .c("login_mac", Txt(50))
                .c("login_time", Dt).nn()
                .c("out_time", Dt)
                .index("login_time");

    // The id is the key, and the separate UNIQUE on lxbh still refuses a repeated type code.
    list << T("storetype")
                .id()
                .c("lxbh", Txt(10)).nn()
                .cs("lxmc note", Text)
                .unique("lxbh");

    list << T("gz_bumen")
                .c("bumenid", Txt(30)).nn()
                .cs("bumenmingcheng bumenshuoming", Text)
                .pk("bumenid");

    list << T("gz_zgjbxxb")
                .c("zgh", Txt(30)).nn()
                .c("zgh1", Txt(30))
                .cs("xm xb", Text)
                .c("chusheng", Date)
                .c("bumenid", Txt(30))
                .cs("bumenmingcheng gangweiming", Text)
                .c("gongling", Num)
                .cs("tel shenfenzheng", Text)
                .pk("zgh");

    list << T("flag_value")
                .id()
                .c("dj_type", Txt(10))
                .c("dj_flag", Flag)
                .cs("dj_flag_value dj_note", Text)
                .c("provider_flag", Flag)
                .c("provider_flag_value", Text)
                .index("dj_type");

    list << T("pos_set")
                .c("pos_id", Txt(30)).nn()
                .c("pos_name", Text)
                .c("pos_ip", Txt(50))
                .c("pos_mac", Txt(50))
                .c("pos_connflag", Txt(10))
                .c("czybh", Txt(30))
                .c("czyname", Text)
                .c("begin_time", Dt)
                .pk("pos_id");

    // One row per applied version; inserting the same version twice fails on the key.
    list << T("db_version")
                .c("version", Int).nn()
                .c("applied_at", Dt).nn()
                .pk("version");

    // One counter per bill table, with next_no starting at 0. A new numbered bill table must be
    // added to this list, or its counter row breaks the check.
    list << T("bill_no_seq")
                .c("tbl", Txt(30)).nn().oneOf("store_bill pd_bill tj_bill buhuo_bill")
                .c("next_no", Int).nn().def("0")
                .pk("tbl");

    return list;
}

} // namespace schema::build
