/*
 * Gives tests the test data folder, fixed when built by ORMIK_TEST_DATA_DIR.
 */
#include "test_data.h"

const char* ormik_test_data() { return ORMIK_TEST_DATA_DIR; }
