#pragma once
// The tests' own data folder (tests/data of the sources). Its path is
// compiled into one small file rather than into every test, so that the
// compiler cache serves any clone of the sources alike.
const char* ormik_test_data();
#define ORMIK_TEST_DATA ormik_test_data()
