// What each record module must show and export, written out here by hand rather than
// read from the client, so that a changed or lost column or field fails the tests.

// CSV header label and record key of each list column, in order.
export const columns = {
  clients: [['কোড', 'clientCode'], ['নাম', 'name'], ['মোবাইল', 'mobile'], ['এনআইডি', 'nid'], ['জেলা', 'district']],
  lands: [['মালিক', 'owner'], ['মৌজা', 'mouza'], ['খতিয়ান', 'khatianNo'], ['দাগ', 'dagNo'],
    ['পরিমাণ (শতক)', 'areaDecimal']],
  records: [['মালিক', 'owner'], ['মৌজা', 'mouza'], ['এসএ খতিয়ান', 'saKhatian'], ['আরএস খতিয়ান', 'rsKhatian'],
    ['বিএস খতিয়ান', 'bsKhatian']],
  deeds: [['দলিল নং', 'deedNo'], ['ধরন', 'deedType'], ['দাতা', 'seller'], ['গ্রহীতা', 'buyer'], ['তারিখ', 'deedDate'],
    ['অবস্থা', 'status']],
  mutations: [['কেস নং', 'caseNo'], ['আবেদনকারী', 'applicant'], ['খতিয়ান/দাগ', 'khatianDag'], ['শুনানি', 'hearingDate'],
    ['অবস্থা', 'status']],
  taxes: [['মালিক', 'owner'], ['হোল্ডিং', 'holding'], ['সন', 'year'], ['পরিশোধ', 'amount'], ['বকেয়া', 'due'],
    ['অবস্থা', 'status']],
  tasks: [['কাজ', 'title'], ['গ্রাহক', 'client'], ['ধরন', 'taskType'], ['শেষ তারিখ', 'dueDate'], ['বকেয়া', 'due'],
    ['অবস্থা', 'status']],
  accounts: [['তারিখ', 'date'], ['ধরন', 'type'], ['খাত', 'head'], ['পক্ষ', 'party'], ['পরিমাণ', 'amount'],
    ['মাধ্যম', 'method']],
};

// The labels of a record's form fields, in order: the view shows one item for each.
export const fieldLabels = {
  clients: ['গ্রাহক কোড', 'নাম', 'মোবাইল', 'এনআইডি/জন্মনিবন্ধন', 'পিতার নাম', 'মাতার নাম', 'স্বামী/স্ত্রী',
    'জন্ম তারিখ', 'পেশা', 'গ্রাম', 'ডাকঘর', 'ইউনিয়ন/ওয়ার্ড', 'উপজেলা/থানা', 'জেলা', 'পূর্ণ ঠিকানা',
    'অতিরিক্ত তথ্য'],
  lands: ['মালিক/গ্রাহক', 'জেলা', 'উপজেলা', 'ইউনিয়ন', 'মৌজা', 'জে.এল. নম্বর', 'শিট নম্বর', 'হোল্ডিং নম্বর',
    'খতিয়ানের ধরন', 'খতিয়ান নম্বর', 'দাগ নম্বর', 'জমির শ্রেণি', 'শতক/ডেসিমেল', 'একর', 'দখল/অবস্থা',
    'উত্তর সীমানা', 'দক্ষিণ সীমানা', 'পূর্ব সীমানা', 'পশ্চিম সীমানা', 'বিবরণ'],
  records: ['মালিক/গ্রাহক', 'মৌজা', 'জে.এল.', 'এসএ খতিয়ান', 'এসএ দাগ', 'আরএস খতিয়ান', 'আরএস দাগ',
    'বিএস/বিআরএস খতিয়ান', 'বিএস/বিআরএস দাগ', 'নামজারি খতিয়ান', 'নামজারি দাগ', 'জমির পরিমাণ', 'মন্তব্য'],
  deeds: ['দলিল নম্বর', 'দলিলের ধরন', 'দলিলের তারিখ', 'সাব-রেজিস্ট্রি অফিস', 'দাতা/বিক্রেতা', 'গ্রহীতা/ক্রেতা',
    'মৌজা', 'খতিয়ান', 'দাগ', 'জমির পরিমাণ', 'দলিল মূল্য', 'স্ট্যাম্প খরচ', 'রেজিস্ট্রি ফি', 'কর/ভ্যাট',
    'মহুরি/সেবা ফি', 'অবস্থা', 'বিবরণ'],
  mutations: ['কেস/আবেদন নম্বর', 'আবেদনকারী', 'আবেদনের তারিখ', 'ভূমি অফিস', 'মৌজা', 'খতিয়ান/দাগ', 'জমির পরিমাণ',
    'ফি', 'শুনানির তারিখ', 'অবস্থা', 'আদেশের তারিখ', 'নতুন খতিয়ান', 'বিবরণ'],
  taxes: ['মালিক', 'হোল্ডিং নম্বর', 'মৌজা', 'কর সন', 'পরিশোধ', 'বকেয়া', 'পরিশোধের তারিখ', 'রসিদ নম্বর', 'অবস্থা',
    'মন্তব্য'],
  tasks: ['কাজ/কেসের নাম', 'গ্রাহক', 'কাজের ধরন', 'শুরুর তারিখ', 'শেষ করার তারিখ', 'দায়িত্বপ্রাপ্ত', 'অগ্রাধিকার',
    'অবস্থা', 'মোট ফি', 'পরিশোধ', 'বকেয়া', 'কাজের বিবরণ'],
  accounts: ['তারিখ', 'ধরন', 'খাত', 'গ্রাহক/পক্ষ', 'পরিমাণ', 'পেমেন্ট মাধ্যম', 'রেফারেন্স', 'বিবরণ'],
};

const quoted = (v) => `"${String(v ?? '').replaceAll('"', '""')}"`;

// The CSV lines a module's export must hold for `records`: the header after the
// byte-order mark, then one line per record.
export function csvLines(module, records) {
  const cols = columns[module];
  return ['\uFEFF' + cols.map(([label]) => quoted(label)).join(','),
    ...records.map((r) => cols.map(([, key]) => quoted(r[key])).join(','))];
}
