# The layer graph, stated once: every layer (a folder, or a file of shell/) and the layers it stands on directly.
# What those stand on is reachable too. A layer may include itself and every layer below it, never a layer above it
# or a sibling (two layers neither of which stands on the other).
#
#   vex_layer(<layer> [ON <layer>...])    a layer and the ones it stands on
#   vex_layer_files(<folder> ON <layer>)  each file directly in <folder> that no layer names is a layer of its own
#   vex_layer_free(<folder>...)           folders that may include anything
#   vex_layer_internal(<header>...)       headers that only the files of their own layer include
#
# Read by vex_library (a library may link only libraries of the layers below its own) and by scripts/check-layers
# (every #include of the sources points down this graph).

# The platform, a chain, lowest first.
vex_layer(platform/sys)
vex_layer(platform/db          ON platform/sys)
vex_layer(platform/ui          ON platform/db)
vex_layer(platform/grid        ON platform/ui)
vex_layer(platform/report      ON platform/grid)

vex_layer(database             ON platform/report)
vex_layer(common               ON database)
vex_layer(masterdata           ON common)
vex_layer(bills                ON masterdata)
vex_layer(stock                ON bills)
vex_layer(reports              ON bills)
vex_layer(optical              ON bills)
vex_layer(distribution         ON optical)
vex_layer(replenishment        ON optical)
vex_layer(transfers            ON distribution)
vex_layer(till                 ON bills)
vex_layer(cheque               ON platform/report)

# The back office's own windows, the roof.
vex_layer(shell/logging        ON common)
vex_layer(shell/admin          ON shell/logging)
vex_layer(shell/pictures       ON shell/logging)
vex_layer(shell/session_store  ON shell/logging)
vex_layer(shell/login          ON shell/session_store shell/admin)
vex_layer(shell/navigation     ON shell/pictures)
vex_layer(shell/main_window    ON shell/login shell/navigation)
vex_layer_files(shell          ON shell/logging)

# The bill store's own write steps: every other library asks the store.
vex_layer_internal(bills/bill_writes.h)
# What the files of one class share: the database layer's state of each connection, the stock routine's, the
# dataset's and the data grid's.
vex_layer_internal(platform/db/connection_state.h)
vex_layer_internal(database/procedures/stock_ledger_internal.h)
vex_layer_internal(platform/grid/dataset_internal.h platform/grid/gridparts.h)

# The programs' composition roots, the tests and the benchmarks.
vex_layer_free(apps tests bench)
