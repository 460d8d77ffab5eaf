/*
 * Joins the fields into one body, escaping names and values so a literal "&" or "=" cannot split a
 * field.
 */
#include "Engine/Net/WebForm.h"

#include "Engine/Net/CurlSupport.h"

namespace Engine {

std::string WebForm::Encode() const {
    std::string out;
    for (auto& [name, value] : fields_) {
        if (!out.empty()) out += '&';
        out += CurlSupport::Escape(name);
        out += '=';
        out += CurlSupport::Escape(value);
    }
    return out;
}

}  // namespace Engine
