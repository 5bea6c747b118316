/*
 * Ties the feedback submission and its nested attachments to JSON keys; an attachment without dir
 * is still accepted.
 */
#include "records/feedback/feedbackrecords.h"

#include "records/engine/recordengine.h"
#include "records/keys/recordkeys.h"

NS_RECORD(Attacheds, absentAsNull, NS_FIELD(dir, optional));

NS_RECORD(FeedBackInfo, absentAsNull, NS_FIELD(sn, required), NS_FIELD(contact, optional),
    NS_FIELD(description, required), NS_FIELD(attacheds, optional));
