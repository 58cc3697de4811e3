#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestHost.h"

TEST(zxException, CutsLongMessagesTo1023Characters) {
	std::string text(3000, 'x');
	zxException ex(text.c_str());
	EXPECT_EQ(std::string(ex.error), std::string(1023, 'x'));
}
