#pragma once

#include <QString>

// The WhatsApp handle from the country and number fields: "+", the country's
// digits and the number's digits without one leading "0"; the number's digits
// alone when the country field has none.
QString _phoneHandle(const QString& country, const QString& number);
