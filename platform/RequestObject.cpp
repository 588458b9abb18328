/*
 * Creates request objects through an installed factory, falling back to a proxy of an object in
 * the request server.
 */
#include "RequestObject.h"

#include "RequestLink.h"

#include <utility>

namespace {
RequestObjectFactory &factory()
{
    static RequestObjectFactory f;
    return f;
}
} // namespace

RequestObject *CreateRequestObject(QObject *parent)
{
    if (factory()) {
        // A factory that returns null also falls back to the proxy.
        if (RequestObject *object = factory()(parent))
            return object;
    }
    return new RequestProxy(parent);
}

void SetRequestObjectFactory(RequestObjectFactory f)
{
    factory() = std::move(f);
}
