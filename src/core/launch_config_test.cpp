/*
 * Builds launch configurations from small Brotli tables and checks both outcomes: the values a
 * good one carries, and the refusal of bad tables or of a server base without a scheme.
 */
#include "core/launch_config.h"

#include <gtest/gtest.h>

#include "core/testing/brotli_table.h"

namespace talvero {
namespace {

TEST(LaunchConfig, BuildsTheIdentityWindowAndPolicy) {
  testing::BrotliTable files({{"/index.html", "<!doctype html>"}});
  auto config = build_launch_config(files.entries(), "https://core.talvero.test/api/v1");
  // Stops the test on failure, because the lines below read the value inside config.
  ASSERT_TRUE(config.ok()) << config.failure().description;
  EXPECT_EQ(config->identity->product_name, "TALVERO Desktop");
  EXPECT_EQ(config->identity->version, "0.3.8");
  EXPECT_EQ(config->identity->identifier, "com.talvero.desktop");
  EXPECT_EQ(config->identity->executable, "talvero-public");
  EXPECT_EQ(config->window->label, "main");
  EXPECT_EQ(config->window->title, "TALVERO 岚朔 · 客户端");
  EXPECT_EQ(config->window->inner_size, (Size{1360, 900}));
  EXPECT_EQ(config->window->min_inner_size, (Size{960, 640}));
  EXPECT_FALSE(config->window->max_inner_size.has_value());
  EXPECT_EQ(config->start_address(), "talvero://localhost/index.html");
  // The path /api/v1 must be gone, as the policy names the origin alone; the space after the
  // origin in the searched text proves that it ends there.
  EXPECT_NE(config->policy.text().find("connect-src 'self' https://core.talvero.test "),
            std::string::npos);
}

TEST(LaunchConfig, FailsOnAMalformedTableOrServer) {
  testing::BrotliTable unsorted({{"/z.js", "z"}, {"/a.js", "a"}});
  EXPECT_FALSE(build_launch_config(unsorted.entries(), "https://core.talvero.test/api/v1").ok());
  testing::BrotliTable repeated({{"/a.js", "a"}, {"/a.js", "a"}});
  EXPECT_FALSE(build_launch_config(repeated.entries(), "https://core.talvero.test/api/v1").ok());
  testing::BrotliTable relative({{"a.js", "a"}});
  EXPECT_FALSE(build_launch_config(relative.entries(), "https://core.talvero.test/api/v1").ok());
  testing::BrotliTable fine({{"/index.html", "x"}});
  EXPECT_FALSE(build_launch_config(fine.entries(), "core.talvero.test/api/v1").ok());
}

}  // namespace
}  // namespace talvero
