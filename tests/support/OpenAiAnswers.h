// Answers in the shape that OpenAI-compatible model servers give them, as llama-server
// writes them, for tests that run a LoopbackHttpServer in place of a model server.
#pragma once

#include "support/LoopbackHttpServer.h"
#include "text/Json.h"

#include <string>
#include <vector>

namespace lumaro::testing {

inline HttpResponse modelList(const std::vector<std::string>& ids)
{
    Json data = Json::array();
    for (const auto& id : ids)
        data.push_back(Json { { "id", id }, { "object", "model" }, { "owned_by", "llamacpp" } });
    return HttpResponse::json(Json { { "object", "list" }, { "data", data } }.dump());
}

// What llama-server answers on /v1/models and /health while it loads its model.
inline HttpResponse loadingModel()
{
    return HttpResponse::json(R"({"error": {"code": 503, "message": "Loading model", "type": "unavailable_error"}})", 503);
}

inline HttpResponse chatAnswer(const std::string& content, const std::string& finishReason = "stop")
{
    const Json answer {
        { "id", "chatcmpl-1" },
        { "object", "chat.completion" },
        { "choices",
            Json::array({ Json { { "index", 0 }, { "finish_reason", finishReason },
                { "message", Json { { "role", "assistant" }, { "content", content } } } } }) },
    };
    return HttpResponse::json(answer.dump());
}

inline HttpResponse errorAnswer(int status, const std::string& message)
{
    return HttpResponse::json(Json { { "error", Json { { "code", status }, { "message", message } } } }.dump(), status);
}

} // namespace lumaro::testing
