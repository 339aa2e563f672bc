#pragma once

// "social.config" is read once per run: every test of the social groups primes it with
// this one text, whichever runs first.
#include "game/profile/tests/SectionTestHost.h"

namespace game::test {

inline const char kSocialConfig[] = R"({"social_groups": {
  "vk": [{"custom_message_content_type": 1, "social_reward_id": 2, "group_id": "g1", "link": "https://vk.example/g1"},
         {"custom_message_content_type": 1, "social_reward_id": 3, "group_id": "g1b"},
         {"custom_message_content_type": 2, "social_reward_id": 3, "group_id": 77}],
  "facebook": [{"custom_message_content_type": 1, "social_reward_id": 3, "group_id": "f1",
                "link": "https://fb.example/f1", "app_link": "fb://group/f1"}]}})";

inline void PrimeSocialConfig()
{
    PrimeProjectConfig("social.config", kSocialConfig);
}

} // namespace game::test
