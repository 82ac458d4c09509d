// The failures of a request to the local model server. They carry no user-facing text: the
// title generator passes them on and the pipeline falls back to its own title.
#pragma once

#include <exception>

namespace lumaro {

class ModelServerError : public std::exception {
public:
    enum class Case {
        notEligible,     // the endpoint is not on loopback, or the model runs elsewhere
        notAnswering,    // no connection, or no answer
        timedOut,        // the transfer reached its hard limit
        httpStatus,      // the server answered with a status other than 200
        invalidResponse, // not HTTP, broken HTTP, malformed, oversized or cut short
        clientFailure,   // the request could not be set up here (the HTTP library refused it)
    };

    [[nodiscard]] static ModelServerError notEligible() { return ModelServerError(Case::notEligible, 0); }
    [[nodiscard]] static ModelServerError notAnswering() { return ModelServerError(Case::notAnswering, 0); }
    [[nodiscard]] static ModelServerError timedOut() { return ModelServerError(Case::timedOut, 0); }
    [[nodiscard]] static ModelServerError httpStatus(long status) { return ModelServerError(Case::httpStatus, status); }
    [[nodiscard]] static ModelServerError invalidResponse() { return ModelServerError(Case::invalidResponse, 0); }
    [[nodiscard]] static ModelServerError clientFailure() { return ModelServerError(Case::clientFailure, 0); }

    [[nodiscard]] Case errorCase() const { return case_; }
    // The HTTP status of httpStatus; 0 otherwise.
    [[nodiscard]] long status() const { return status_; }
    [[nodiscard]] const char* what() const noexcept override
    {
        switch (case_) {
        case Case::notEligible:
            return "notEligible";
        case Case::notAnswering:
            return "notAnswering";
        case Case::timedOut:
            return "timedOut";
        case Case::httpStatus:
            return "httpStatus";
        case Case::invalidResponse:
            return "invalidResponse";
        case Case::clientFailure:
            return "clientFailure";
        }
        return "ModelServerError";
    }

    friend bool operator==(const ModelServerError& a, const ModelServerError& b)
    {
        return a.case_ == b.case_ && a.status_ == b.status_;
    }

private:
    ModelServerError(Case c, long status) : case_(c), status_(status) { }
    Case case_;
    long status_;
};

} // namespace lumaro
