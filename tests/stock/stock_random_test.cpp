/*
 * Compiles the stock fixture and registers one empty placeholder test.
 */
#include "tests/stock/stock_fixture.h"
TEST(Placeholder, None) {}
